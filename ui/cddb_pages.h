#pragma once
// What the CDDB dialogs' pages share: the progress page and how a progress event shows on it.
#include <QString>

#include "cddb/cddb_objects.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace velmora::ui {

// A page with a status text over a busy progress bar.
QWidget* CddbProgressPage(const QString& firstText, QLabel*& status, QProgressBar*& bar);
// A progress event: the status text by state (other states leave it, as does a cancel under
// way: `keepText`), then the bar's range and position (their low 16 bits).
void ShowCddbProgress(const cddb::ProgressArgs& progress, QLabel* status, QProgressBar* bar, bool keepText);

}  // namespace velmora::ui
