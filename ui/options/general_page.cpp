/*
 * Builds the Output page and moves its folder, naming rule, format and normalize values between
 * the widgets and an AppSettings record. The rule box is filled with the listed rules, and Store
 * reads its current text, which Load may set to any stored string. The ratio edit has up and down
 * buttons that step its number within 1 to 100. Store passes two checks before writing anything:
 * ReadBack parses the ratio, then CheckGeneralPage validates the folder and rule. Only when both
 * pass are the settings written.
 */
#include "ui/options/general_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings.h"
#include "pipeline/output_naming.h"
#include "platform/message_box.h"
#include "ui/char_limit.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using namespace option_controls;
using parts::Q;
using parts::S;
using parts::UiText;
using res::Text;

COptionGeneral::COptionGeneral(OptionsChoosers& choosers, QWidget* parent) : OptionPage(parent) {
    folder_ = Edit(this, 1036, 200);
    auto* browse = ChooserButton(this, 1048, folder_, choosers.folder);
    rule_ = new QComboBox(this);
    rule_->setObjectName(QStringLiteral("c1165"));
    parts::TypableList(rule_);
    rule_->addItems(Texts({Text::NamingRuleTitle, Text::NamingRuleNumberTitle, Text::NamingRuleArtistTitle,
                           Text::NamingRuleArtistNumberTitle, Text::NamingRuleArtistAlbumTitle,
                           Text::NamingRuleArtistAlbumNumberTitle, Text::NamingRuleArtistFolderTitle,
                           Text::NamingRuleArtistFolderNumberTitle, Text::NamingRuleArtistAlbumFolderTitle,
                           Text::NamingRuleArtistAlbumFolderNumberTitle}));
    LimitCharacters(rule_, 255);
    format_ = List(this, 1171, Texts({Text::FormatMp3Files, Text::FormatWaveFiles, Text::FormatBoth}));
    normalize_ = Check(this, 1173, Text::CheckNormalizeTo);
    ratioEdit_ = NumberEdit(this, 1174);
    ratioEdit_->setFixedWidth(48);
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("c1175"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    // Both arrow buttons share one handler that differs only by step: +1 for up and -1 for down.
    for (auto [button, step] : {std::pair{up, 1}, std::pair{down, -1}}) {
        button->setFixedSize(18, 12);
        connect(button, &QToolButton::clicked, this, [edit = ratioEdit_, step = step] {
            bool ok = false;
            const int value = edit->text().toInt(&ok);
            // Steps from the current number and clamps the result to 1..100, and text that does
            // not parse resets to 95. For example, 100 plus up stays 100, 1 plus down stays 1, and
            // "abc" becomes 95.
            edit->setText(QString::number(std::clamp(ok ? value + step : 95, 1, 100)));
        });
    }
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(up);
    spin->addWidget(down);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiText(Text::LabelOutputFolder), this));
    layout->addLayout(Row({folder_, browse}));
    layout->addSpacing(8);
    layout->addWidget(new QLabel(UiText(Text::LabelNamingRule), this));
    layout->addWidget(rule_);
    layout->addSpacing(8);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(UiText(Text::LabelFormat), this));
    formatRow->addWidget(format_, 1);
    layout->addLayout(formatRow);
    auto* normalizeRow = new QHBoxLayout;
    normalizeRow->addWidget(normalize_);
    normalizeRow->addWidget(ratioEdit_);
    normalizeRow->addLayout(spin);
    normalizeRow->addWidget(new QLabel(UiText(Text::LabelPercent), this));
    normalizeRow->addStretch(1);
    layout->addLayout(normalizeRow);
    layout->addStretch(1);
}

void COptionGeneral::Load(const AppSettings& s) {
    folder_->setText(ShownFolder(s.OutputFolder));
    // setCurrentText selects the matching entry, or shows the stored text in the edit field when
    // the box is editable.
    rule_->setCurrentText(Q(s.NamingRule));
    Select(format_, s.OutputFormat);
    normalize_->setChecked(s.Normalize != 0);
    // A stored ratio outside 1..100 is shown as 95; for example, 0 and 150 both load as 95.
    const int ratio = s.NormalizeRatio >= 1 && s.NormalizeRatio <= 100 ? s.NormalizeRatio : 95;
    ratioEdit_->setText(QString::number(ratio));
}

// Only the ratio is parsed here. ratio_ starts at 95 and is the value Store writes.
bool COptionGeneral::ReadBack() { return ReadNumber(ratioEdit_, 1, 100, ratio_); }

bool COptionGeneral::Store(AppSettings& s) {
    if (!ReadBack()) return false;
    // The folder and rule are converted with S and checked together. The result carries the
    // cleaned folder and rule, or a message and which box to focus when the check fails.
    const GeneralPageCheck check = CheckGeneralPage(S(folder_->text()), S(rule_->currentText()));
    if (!check.ok) {
        platform::ShowMessage(check.message, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        // Focus goes to the box the check names, and the settings stay untouched on this path.
        if (check.focusRuleBox) rule_->setFocus();
        else folder_->setFocus();
        return false;
    }
    // The check has already stored the cleaned folder and rule into the settings record;
    // `s` gets them too when it is another record.
    s.OutputFolder = check.folder;
    s.NamingRule = check.rule;
    // Format is stored as a list index: 0 MP3, 1 wave, 2 both.
    s.OutputFormat = format_->currentIndex();
    s.Normalize = normalize_->isChecked() ? 1 : 0;
    s.NormalizeRatio = ratio_;
    return true;
}

}  // namespace velmora::ui
