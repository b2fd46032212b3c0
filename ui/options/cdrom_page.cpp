/*
 * Builds the CD-ROM options page and moves its values between the widgets and an AppSettings
 * record. The constructor fills the drive list from the labels it is given and the type list from
 * the cdrom drive-type labels, then lays out the controls. Load copies the settings into the
 * widgets and into the cached numbers, and ReadBack parses the four number fields into those
 * caches. Store calls ReadBack first and writes nothing unless every field passes. The silence
 * check box sets whether the leading and trailing fields are enabled, both when it is toggled and
 * at the end of Load.
 */
#include "ui/options/cdrom_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/settings.h"
#include "cdrom/cdrom_types.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using namespace option_controls;
using parts::Q;
using parts::UiText;
using res::Text;

COptionCDROM::COptionCDROM(const std::vector<std::string>& units, int currentUnit, QWidget* parent)
    : OptionPage(parent) {
    QStringList labels;
    for (const std::string& label : units) labels << Q(label);
    unit_ = List(this, 1116, labels);
    Select(unit_, currentUnit);
    QStringList types;
    // One entry per drive type, in enum order, so a list index equals the DriveType value that
    // Store saves as DeviceType.
    for (int t = 0; t < cdrom::kDriveTypeCount; ++t)
        types << QString::fromUtf8(cdrom::DriveTypeLabel(static_cast<cdrom::DriveType>(t)));
    type_ = List(this, 1117, types);
    silence_ = Check(this, 1118, Text::CheckDeleteSilence);
    leading_ = NumberEdit(this, 1120);
    trailing_ = NumberEdit(this, 1038);
    autoplay_ = Check(this, 1119, Text::CheckDisableAutoPlay);
    skip_ = Check(this, 1167, Text::CheckContinueOnErrorSectors);
    retry_ = NumberEdit(this, 1136);
    buffer_ = NumberEdit(this, 1039);
    // Load also calls EnableSilenceFields, because setChecked emits toggled only when the state
    // changes, and reloading an unchanged box would otherwise leave the fields' enabled state
    // stale.
    connect(silence_, &QCheckBox::toggled, this, [this] { EnableSilenceFields(); });

    auto* form = new QFormLayout;
    form->addRow(UiText(Text::LabelUnit), unit_);
    form->addRow(UiText(Text::LabelType), type_);
    auto* silenceGroup = new QGroupBox(this);
    auto* silenceForm = new QFormLayout(silenceGroup);
    silenceForm->addRow(silence_);
    silenceForm->addRow(UiText(Text::LabelLeadingFrames), leading_);
    silenceForm->addRow(UiText(Text::LabelTrailingFrames), trailing_);
    auto* more = new QFormLayout;
    more->addRow(autoplay_);
    more->addRow(skip_);
    more->addRow(UiText(Text::LabelRetryTimes), retry_);
    more->addRow(UiText(Text::LabelBufferSize), buffer_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(silenceGroup);
    layout->addLayout(more);
    layout->addStretch(1);
}

void COptionCDROM::Load(const AppSettings& s) {
    Select(type_, s.DeviceType);
    silence_->setChecked(s.DeleteSilence != 0);
    leading_->setText(QString::number(s.LeadingFrame));
    trailing_->setText(QString::number(s.TrailingFrame));
    autoplay_->setChecked(s.DisableAutoPlay != 0);
    skip_->setChecked(s.BoolSkipError != 0);
    retry_->setText(QString::number(s.RetryTimes));
    buffer_->setText(QString::number(s.BufferSize));
    // The caches start from the loaded numbers because Store writes the caches, not the field
    // text.
    leadingValue_ = s.LeadingFrame;
    trailingValue_ = s.TrailingFrame;
    retryValue_ = s.RetryTimes;
    bufferValue_ = s.BufferSize;
    EnableSilenceFields();
}

void COptionCDROM::EnableSilenceFields() { EnableAll({leading_, trailing_}, silence_->isChecked()); }

bool COptionCDROM::ReadBack() {
    // Fields are read in order and && stops at the first failure, so the caches after it keep
    // their earlier values. The ranges are leading and trailing 0 to 15000, retry 1 to 100, and
    // buffer 1 to 255. For example, a retry of 0 fails, and the buffer field is then not read.
    return ReadNumber(leading_, 0, 15000, leadingValue_) && ReadNumber(trailing_, 0, 15000, trailingValue_) &&
           ReadNumber(retry_, 1, 100, retryValue_) && ReadNumber(buffer_, 1, 255, bufferValue_);
}

int COptionCDROM::ChosenUnit() const { return unit_->currentIndex(); }

bool COptionCDROM::Store(AppSettings& s) {
    // A failed read returns before any setting is touched, so this page never half-writes the
    // record.
    if (!ReadBack()) return false;
    s.DeleteSilence = silence_->isChecked();
    s.DisableAutoPlay = autoplay_->isChecked();
    s.BufferSize = bufferValue_;
    s.LeadingFrame = leadingValue_;
    s.TrailingFrame = trailingValue_;
    s.DeviceType = type_->currentIndex();
    s.RetryTimes = retryValue_;
    // With an empty drive list, currentIndex is -1, so the stored drive is left as it was.
    if (ChosenUnit() >= 0) s.CDROMDriver = ChosenUnit();
    s.BoolSkipError = skip_->isChecked();
    return true;
}

}  // namespace velmora::ui
