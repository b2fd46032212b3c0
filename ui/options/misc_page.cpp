/*
 * Builds the Misc. page and copies the player path, its parameters, ten replacement strings and
 * the thread priority between the widgets and an AppSettings record. The ten replacement fields
 * are laid out from two parallel tables. Field k maps to ReplaceStr[k] in both Load and Store.
 * Store does no checking and always returns true.
 */
#include "ui/options/misc_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings.h"
#include "platform/text_trim.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using namespace option_controls;
using parts::Q;
using parts::S;
using parts::UiText;
using res::Text;

namespace {

// The two rows of replacement fields: * : ? " | and / \ < > blank.
constexpr std::array<int, 10> kReplaceIds{1162, 1064, 1163, 1069, 1071, 1164, 1067, 1068, 1070, 1072};
// A null label marks the blank slot, whose caption comes from the string table instead.
constexpr std::array<const char*, 10> kReplaceLabels{"*", ":", "?", "\"", "|", "/", "\\", "<", ">", nullptr};
// Index of the Normal entry, the third of five, in the priority list; Load hands it to Select
// along with the stored value.
constexpr int kNormalPriority = 2;

}  // namespace

COptionMisc::COptionMisc(OptionsChoosers& choosers, QWidget* parent) : OptionPage(parent) {
    player_ = Edit(this, 1159, 250);
    auto* browse = ChooserButton(this, 1161, player_, choosers.program);
    parameters_ = Edit(this, 1160, 100);
    priority_ = List(this, 1168,
                     Texts({Text::PriorityLowest, Text::PriorityBelowNormal, Text::PriorityNormal,
                            Text::PriorityAboveNormal, Text::PriorityHighest}));
    auto* replace = new QGroupBox(UiText(Text::GroupReplaceCharacters), this);
    auto* grid = new QGridLayout(replace);
    for (std::size_t k = 0; k < kReplaceIds.size(); ++k) {
        // Each replacement field accepts up to 6 characters and shows its character as a label to
        // its left.
        const QString label = kReplaceLabels[k] ? QString::fromLatin1(kReplaceLabels[k]) : UiText(Text::LabelReplaceSpace);
        replace_[k] = Edit(this, kReplaceIds[k], 6);
        replace_[k]->setFixedWidth(52);
        // Five fields per row, each taking a label column and an edit column. For example, field 7
        // lands in row 1, with its label in column 4 and its edit in column 5.
        const int row = static_cast<int>(k / 5), column = static_cast<int>(k % 5) * 2;
        grid->addWidget(new QLabel(label, replace), row, column, Qt::AlignRight);
        grid->addWidget(replace_[k], row, column + 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiText(Text::LabelMp3Player), this));
    layout->addLayout(Row({player_, browse}));
    layout->addWidget(new QLabel(UiText(Text::LabelPlayerParameters), this));
    layout->addWidget(parameters_);
    layout->addSpacing(6);
    layout->addWidget(replace);
    auto* priorityRow = new QHBoxLayout;
    priorityRow->addWidget(new QLabel(UiText(Text::LabelThreadPriority), this));
    priorityRow->addWidget(priority_, 1);
    layout->addLayout(priorityRow);
    layout->addStretch(1);
}

void COptionMisc::Load(const AppSettings& s) {
    player_->setText(Q(s.MP3Player));
    parameters_->setText(Q(s.MP3PlayerParameters));
    // The widget table and ReplaceStr share the index k, so the order of kReplaceIds decides which
    // setting each field holds.
    for (std::size_t k = 0; k < replace_.size(); ++k) replace_[k]->setText(Q(s.ReplaceStr[k]));
    Select(priority_, s.ThreadPriority, kNormalPriority);
}

bool COptionMisc::Store(AppSettings& s) {
    std::string player = S(player_->text());
    // Trailing blanks are trimmed from the player path only; the parameters and replacements are
    // stored as typed.
    platform::TrimTrailing(player, platform::IsBlank);
    s.MP3Player = player;
    s.MP3PlayerParameters = S(parameters_->text());
    for (std::size_t k = 0; k < replace_.size(); ++k) s.ReplaceStr[k] = S(replace_[k]->text());
    // Priority is stored as the list index, from 0 for Lowest to 4 for Highest.
    s.ThreadPriority = priority_->currentIndex();
    return true;
}

}  // namespace velmora::ui
