#include "ui/options_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/settings.h"
#include "cddb/cddb_control.h"
#include "cdrom/cdrom_types.h"
#include "pipeline/encoder_binding.h"
#include "pipeline/output_naming.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/char_limit.h"
#include "ui/etched_label.h"
#include "ui/folder_browser.h"
#include "ui/option_color.h"
#include "ui/skin_art.h"

namespace velmora::ui {
namespace {

using res::Text;

using parts::Buddy;
using parts::Q;
using parts::S;
using parts::UiText;

template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}

QLineEdit* Edit(QWidget* page, int id, const QString& text, int limit = 0) {
    auto* edit = Named(new QLineEdit(text, page), id);
    if (limit > 0) LimitCharacters(edit, limit);
    return edit;
}
QLineEdit* NumberEdit(QWidget* page, int id, int value) { return Edit(page, id, QString::number(value), 10); }
QCheckBox* Check(QWidget* page, int id, Text text, int value) {
    auto* box = Named(new QCheckBox(UiText(text), page), id);
    box->setChecked(value != 0);
    return box;
}
QComboBox* List(QWidget* page, int id, const QStringList& entries, int value, int fallback = 0) {
    auto* box = Named(new QComboBox(page), id);
    box->addItems(entries);
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : fallback);
    return box;
}
QPushButton* Button(QWidget* page, int id, Text text) { return Named(new QPushButton(UiText(text), page), id); }
QPushButton* BrowseButton(QWidget* page, int id) {
    auto* button = Button(page, id, Text::ButtonBrowse);
    button->setFixedWidth(32);
    return button;
}
// The "..." beside a field: the chooser's answer replaces the field's text.
using PathChooser = std::function<std::optional<QString>(QWidget*, const QString&)>;
QPushButton* ChooserButton(QWidget* page, int id, QLineEdit* field, const PathChooser& chooser) {
    auto* button = BrowseButton(page, id);
    QObject::connect(button, &QPushButton::clicked, page, [page, field, &chooser] {
        if (!chooser) return;
        if (const auto chosen = chooser(page, field->text())) field->setText(*chosen);
    });
    return button;
}
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchAfter = -1) {
    auto* row = new QHBoxLayout;
    int i = 0;
    for (QWidget* w : widgets) {
        row->addWidget(w, i == 0 && stretchAfter < 0 ? 1 : 0);
        if (i++ == stretchAfter) row->addStretch(1);
    }
    return row;
}
QString TextOf(const OptionPage* page, int id) { return static_cast<QLineEdit*>(page->Control(id))->text(); }
bool Checked(const OptionPage* page, int id) { return static_cast<QCheckBox*>(page->Control(id))->isChecked(); }
int Index(const OptionPage* page, int id) { return static_cast<QComboBox*>(page->Control(id))->currentIndex(); }
void EnableAll(const OptionPage* page, std::initializer_list<int> ids, bool on) {
    for (int id : ids) page->Control(id)->setEnabled(on);
}

// A folder as the pages show it: without trailing separators.
QString ShownFolder(const std::string& folder) {
    std::string shown = folder;
    while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    return Q(shown);
}

QStringList Texts(std::initializer_list<Text> texts) {
    QStringList list;
    for (Text t : texts) list << UiText(t);
    return list;
}

// ---- Output ----

class COptionGeneral : public OptionPage {
public:
    COptionGeneral(OptionsChoosers& choosers, QWidget* parent) : OptionPage(parent) {
        const AppSettings& s = Settings();
        auto* folder = Edit(this, 1036, ShownFolder(s.OutputFolder), 200);
        auto* browse = ChooserButton(this, 1048, folder, choosers.folder);
        auto* rule = Named(new QComboBox(this), 1165);
        parts::TypableList(rule);
        rule->addItems(Texts({Text::NamingRuleTitle, Text::NamingRuleNumberTitle, Text::NamingRuleArtistTitle,
                              Text::NamingRuleArtistNumberTitle, Text::NamingRuleArtistAlbumTitle,
                              Text::NamingRuleArtistAlbumNumberTitle, Text::NamingRuleArtistFolderTitle,
                              Text::NamingRuleArtistFolderNumberTitle, Text::NamingRuleArtistAlbumFolderTitle,
                              Text::NamingRuleArtistAlbumFolderNumberTitle}));
        rule->setCurrentText(Q(s.NamingRule));
        LimitCharacters(rule, 255);
        auto* format = List(this, 1171, Texts({Text::FormatMp3Files, Text::FormatWaveFiles, Text::FormatBoth}),
                            s.OutputFormat);
        auto* normalize = Check(this, 1173, Text::CheckNormalizeTo, s.Normalize);
        const int ratio = s.NormalizeRatio >= 1 && s.NormalizeRatio <= 100 ? s.NormalizeRatio : 95;
        auto* ratioEdit = NumberEdit(this, 1174, ratio);
        ratioEdit->setFixedWidth(48);
        auto* up = Named(new QToolButton(this), 1175);
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        for (auto [button, step] : {std::pair{up, 1}, std::pair{down, -1}}) {
            button->setFixedSize(18, 12);
            connect(button, &QToolButton::clicked, this, [ratioEdit, step = step] {
                bool ok = false;
                const int value = ratioEdit->text().toInt(&ok);
                ratioEdit->setText(QString::number(std::clamp(ok ? value + step : 95, 1, 100)));
            });
        }
        auto* spin = new QVBoxLayout;
        spin->setSpacing(0);
        spin->addWidget(up);
        spin->addWidget(down);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(UiText(Text::LabelOutputFolder), this));
        layout->addLayout(Row({folder, browse}));
        layout->addSpacing(8);
        layout->addWidget(new QLabel(UiText(Text::LabelNamingRule), this));
        layout->addWidget(rule);
        layout->addSpacing(8);
        auto* formatRow = new QHBoxLayout;
        formatRow->addWidget(new QLabel(UiText(Text::LabelFormat), this));
        formatRow->addWidget(format, 1);
        layout->addLayout(formatRow);
        auto* normalizeRow = new QHBoxLayout;
        normalizeRow->addWidget(normalize);
        normalizeRow->addWidget(ratioEdit);
        normalizeRow->addLayout(spin);
        normalizeRow->addWidget(new QLabel(UiText(Text::LabelPercent), this));
        normalizeRow->addStretch(1);
        layout->addLayout(normalizeRow);
        layout->addStretch(1);
    }
    bool ReadBack() override { return ReadNumber(1174, 1, 100, ratio); }
    int ratio = 95;
};

// ---- MP3 ----

QStringList BitRateEntries() {
    return Texts({Text::Bitrate32, Text::Bitrate40, Text::Bitrate48, Text::Bitrate56, Text::Bitrate64, Text::Bitrate80,
                  Text::Bitrate96, Text::Bitrate112, Text::Bitrate128, Text::Bitrate160, Text::Bitrate192,
                  Text::Bitrate224, Text::Bitrate256, Text::Bitrate320});
}

class COptionMP3 : public OptionPage {
public:
    explicit COptionMP3(QWidget* parent) : OptionPage(parent) {
        const AppSettings& s = Settings();
        auto* engine = List(this, 1035, {QString::fromStdString(EncoderDisplayName())}, s.MP3Encoder);
        auto* id3v1 = Check(this, 1052, Text::CheckEnableId3v1, s.EnableID3);
        auto* id3v2 = Check(this, 1186, Text::CheckEnableId3v2, s.EnableID3V2);
        auto* advanced = Button(this, 1043, Text::ButtonAdvanced);
        connect(advanced, &QPushButton::clicked, this, [this] { CAdvancedDialog(this).exec(); });
        auto* vbr = Check(this, 1045, Text::CheckEnableVbr, s.EnableVBR);
        auto* header = Check(this, 1170, Text::CheckWriteVbrHeader, s.WriteVBRHeader);
        auto* minRate = List(this, 1042, BitRateEntries(), s.BitRate);
        auto* maxRate = List(this, 1044, BitRateEntries(), s.MaxBitRate);
        auto* quality = List(this, 1046, Texts({Text::QualityNormal, Text::QualityLow, Text::QualityHigh, Text::QualityVoice}),
                             s.MPEGQuality);
        QStringList levels;
        for (int level = 1; level <= 9; ++level) levels << QString::number(level);
        auto* vbrQuality = List(this, 1047, levels, s.VBRQuality);
        auto* stereo = List(this, 1169, Texts({Text::StereoModeStereo, Text::StereoModeJointStereo}), s.StereoMode);
        connect(vbr, &QCheckBox::toggled, this, [this] { EnableVbrControls(); });
        // Closing the engine list up re-enables what depends on the engine.
        connect(engine, qOverload<int>(&QComboBox::activated), this, [this] {
            EnableVbrControls();
            Control(1045)->setEnabled(true);
        });

        auto* form = new QFormLayout;
        form->addRow(UiText(Text::LabelEncoderEngine), engine);
        auto* tags = new QHBoxLayout;
        tags->addWidget(id3v1);
        tags->addWidget(id3v2);
        tags->addStretch(1);
        tags->addWidget(advanced);
        form->addRow(tags);
        form->addRow(UiText(Text::LabelMinBitrate), minRate);
        form->addRow(UiText(Text::LabelStereoMode), stereo);
        auto* vbrGroup = new QGroupBox(this);
        auto* vbrForm = new QFormLayout(vbrGroup);
        vbrForm->addRow(Row({vbr, header}, 1));
        vbrForm->addRow(UiText(Text::LabelMaxBitrate), maxRate);
        vbrForm->addRow(UiText(Text::LabelMpegQuality), quality);
        vbrForm->addRow(UiText(Text::LabelVbrQuality), vbrQuality);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(vbrGroup);
        layout->addStretch(1);
        EnableVbrControls();
    }
    void EnableVbrControls() { EnableAll(this, {1044, 1046, 1047, 1170}, Checked(this, 1045)); }
};

// ---- CDDB ----

class COptionCDDB : public OptionPage {
public:
    COptionCDDB(OptionsChoosers& choosers, std::function<void()>& clearCache, QWidget* parent) : OptionPage(parent) {
        const AppSettings& s = Settings();
        auto* proxy = Check(this, 1079, Text::CheckUseProxy, s.PROXY);
        auto* host = Edit(this, 1080, Q(s.PROXYHOST));
        auto* port = NumberEdit(this, 1081, s.ProxyPort);
        auto* user = Edit(this, 1128, Q(s.PROXYUSERNAME));
        auto* password = Edit(this, 1037, Q(s.PROXYPASSWORD));
        password->setEchoMode(QLineEdit::Password);
        auto* server = Edit(this, 1084, Q(s.ServerURL), 1024);
        auto* timeout = NumberEdit(this, 1085, s.ServerTimeout);
        auto* folder = Edit(this, 1082, ShownFolder(s.CACHEDIRECTORY));
        auto* browse = ChooserButton(this, 1017, folder, choosers.folder);
        auto* size = NumberEdit(this, 1083, s.CacheSize);
        auto* clear = Button(this, 1018, Text::ButtonClear);
        connect(clear, &QPushButton::clicked, this, [&clearCache] {
            if (clearCache) clearCache();
        });
        connect(proxy, &QCheckBox::toggled, this, [this] { EnableProxyFields(); });

        auto* proxyGroup = new QGroupBox(this);
        auto* proxyForm = new QFormLayout(proxyGroup);
        proxyForm->addRow(proxy);
        proxyForm->addRow(UiText(Text::LabelProxyAddress), host);
        proxyForm->addRow(UiText(Text::LabelProxyPort), port);
        proxyForm->addRow(UiText(Text::LabelProxyUsername), user);
        proxyForm->addRow(UiText(Text::LabelProxyPassword), password);
        auto* form = new QFormLayout;
        form->addRow(UiText(Text::LabelCddbServer), server);
        form->addRow(UiText(Text::LabelServerTimeout), timeout);
        // Rows holding a layout get labels of their own so the accelerator reaches the field.
        form->addRow(Buddy(this, Text::LabelCacheDirectory, folder), Row({folder, browse}));
        form->addRow(Buddy(this, Text::LabelCacheSize, size), Row({size, clear}));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(proxyGroup);
        layout->addLayout(form);
        layout->addStretch(1);
        EnableProxyFields();
    }
    void EnableProxyFields() { EnableAll(this, {1080, 1081, 1128, 1037}, Checked(this, 1079)); }
    bool ReadBack() override {
        return ReadNumber(1081, 0, 99999, port) && ReadNumber(1085, 0, 1000000, timeout) &&
               ReadNumber(1083, 0, 4096000, size);
    }
    int port = Settings().ProxyPort, timeout = Settings().ServerTimeout, size = Settings().CacheSize;
};

// ---- CD-ROM ----

class COptionCDROM : public OptionPage {
public:
    COptionCDROM(const std::vector<std::string>& units, int currentUnit, QWidget* parent) : OptionPage(parent) {
        const AppSettings& s = Settings();
        QStringList labels;
        for (const std::string& label : units) labels << Q(label);
        auto* unit = List(this, 1116, labels, currentUnit);
        QStringList types;
        for (int t = 0; t < cdrom::kDriveTypeCount; ++t)
            types << QString::fromUtf8(cdrom::DriveTypeLabel(static_cast<cdrom::DriveType>(t)));
        auto* type = List(this, 1117, types, s.DeviceType);
        auto* silence = Check(this, 1118, Text::CheckDeleteSilence, s.DeleteSilence);
        auto* leading = NumberEdit(this, 1120, s.LeadingFrame);
        auto* trailing = NumberEdit(this, 1038, s.TrailingFrame);
        auto* autoplay = Check(this, 1119, Text::CheckDisableAutoPlay, s.DisableAutoPlay);
        auto* skip = Check(this, 1167, Text::CheckContinueOnErrorSectors, s.BoolSkipError);
        auto* retry = NumberEdit(this, 1136, s.RetryTimes);
        auto* buffer = NumberEdit(this, 1039, s.BufferSize);
        connect(silence, &QCheckBox::toggled, this, [this] { EnableSilenceFields(); });

        auto* form = new QFormLayout;
        form->addRow(UiText(Text::LabelUnit), unit);
        form->addRow(UiText(Text::LabelType), type);
        auto* silenceGroup = new QGroupBox(this);
        auto* silenceForm = new QFormLayout(silenceGroup);
        silenceForm->addRow(silence);
        silenceForm->addRow(UiText(Text::LabelLeadingFrames), leading);
        silenceForm->addRow(UiText(Text::LabelTrailingFrames), trailing);
        auto* more = new QFormLayout;
        more->addRow(autoplay);
        more->addRow(skip);
        more->addRow(UiText(Text::LabelRetryTimes), retry);
        more->addRow(UiText(Text::LabelBufferSize), buffer);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(silenceGroup);
        layout->addLayout(more);
        layout->addStretch(1);
        EnableSilenceFields();
    }
    void EnableSilenceFields() { EnableAll(this, {1120, 1038}, Checked(this, 1118)); }
    bool ReadBack() override {
        return ReadNumber(1120, 0, 15000, leading) && ReadNumber(1038, 0, 15000, trailing) &&
               ReadNumber(1136, 1, 100, retry) && ReadNumber(1039, 1, 255, buffer);
    }
    int leading = Settings().LeadingFrame, trailing = Settings().TrailingFrame, retry = Settings().RetryTimes,
        buffer = Settings().BufferSize;
};

// ---- Misc. ----

// The two rows of replacement fields: * : ? " | and / \ < > blank.
constexpr std::array<int, 10> kReplaceIds{1162, 1064, 1163, 1069, 1071, 1164, 1067, 1068, 1070, 1072};
constexpr std::array<const char*, 10> kReplaceLabels{"*", ":", "?", "\"", "|", "/", "\\", "<", ">", nullptr};

class COptionMisc : public OptionPage {
public:
    COptionMisc(OptionsChoosers& choosers, QWidget* parent) : OptionPage(parent) {
        const AppSettings& s = Settings();
        auto* player = Edit(this, 1159, Q(s.MP3Player), 250);
        auto* browse = ChooserButton(this, 1161, player, choosers.program);
        auto* parameters = Edit(this, 1160, Q(s.MP3PlayerParameters), 100);
        auto* priority = List(this, 1168,
                              Texts({Text::PriorityLowest, Text::PriorityBelowNormal, Text::PriorityNormal,
                                     Text::PriorityAboveNormal, Text::PriorityHighest}),
                              s.ThreadPriority, 2);
        auto* replace = new QGroupBox(UiText(Text::GroupReplaceCharacters), this);
        auto* grid = new QGridLayout(replace);
        for (std::size_t k = 0; k < kReplaceIds.size(); ++k) {
            const QString label = kReplaceLabels[k] ? QString::fromLatin1(kReplaceLabels[k]) : UiText(Text::LabelReplaceSpace);
            auto* edit = Edit(this, kReplaceIds[k], Q(s.ReplaceStr[k]), 6);
            edit->setFixedWidth(52);
            const int row = static_cast<int>(k / 5), column = static_cast<int>(k % 5) * 2;
            grid->addWidget(new QLabel(label, replace), row, column, Qt::AlignRight);
            grid->addWidget(edit, row, column + 1);
        }
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(UiText(Text::LabelMp3Player), this));
        layout->addLayout(Row({player, browse}));
        layout->addWidget(new QLabel(UiText(Text::LabelPlayerParameters), this));
        layout->addWidget(parameters);
        layout->addSpacing(6);
        layout->addWidget(replace);
        auto* priorityRow = new QHBoxLayout;
        priorityRow->addWidget(new QLabel(UiText(Text::LabelThreadPriority), this));
        priorityRow->addWidget(priority, 1);
        layout->addLayout(priorityRow);
        layout->addStretch(1);
    }
};

std::optional<QString> ChooseProgram(QWidget* parent, const QString& start) {
    QFileDialog dialog(parent, QString(), start.isEmpty() ? QString() : QFileInfo(start).path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter names the players' programs; on this system a program is an executable
    // file, whatever its name.
    QString filter = QString::fromUtf8(res::GetText(Text::FilterMp3PlayerProgram));
    filter = filter.left(filter.indexOf(u'(')) + QStringLiteral(" (*)");
    dialog.setNameFilter(filter);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<std::uint32_t> ChooseColor(QWidget* parent, std::uint32_t current, std::array<std::uint32_t, 16>& custom) {
    for (int k = 0; k < 16; ++k) QColorDialog::setCustomColor(k, ColorFromRef(custom[k]));
    const QColor chosen = QColorDialog::getColor(ColorFromRef(current), parent);
    for (int k = 0; k < 16; ++k) {
        const QColor c = QColorDialog::customColor(k);
        custom[k] = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
                    static_cast<std::uint32_t>(c.blue()) << 16;
    }
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
           static_cast<std::uint32_t>(chosen.blue()) << 16;
}

}  // namespace

std::string NumberLimitWarning(int low, int high) {
    QString text = UiText(Text::NumberLimitWarning);
    const int first = static_cast<int>(text.indexOf(QStringLiteral("%d")));
    text.replace(first, 2, QString::number(low));
    text.replace(QStringLiteral("%d"), QString::number(high));
    return S(text);
}

OptionsChoosers OptionsChoosers::System() {
    return {BrowseForFolder, ChooseProgram, ChooseColor};
}

QWidget* OptionPage::Control(int id) const { return findChild<QWidget*>(QStringLiteral("c%1").arg(id)); }

bool OptionPage::ReadNumber(int id, int low, int high, int& value) {
    auto* edit = static_cast<QLineEdit*>(Control(id));
    bool ok = false;
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    if (ok && number >= low && number <= high) {
        value = static_cast<int>(number);
        return true;
    }
    // A field switched off cannot be corrected by the user: it keeps the stored value
    // instead of holding the page.
    if (!edit->isEnabled()) return true;
    platform::ShowMessage(NumberLimitWarning(low, high), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// ---- the sheet ----

COptionsSheet::COptionsSheet(std::vector<std::string> units, int currentUnit, QWidget* parent, OptionsChoosers choosers)
    : QDialog(parent), choosers_(std::move(choosers)), chosenUnit_(currentUnit) {
    setWindowTitle(UiText(Text::OptionsTitle));
    tree_ = Named(new QTreeWidget(this), 1114);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setFixedWidth(120);
    area_ = Named(new QStackedWidget(this), 1115);

    pages_[kGeneral] = new COptionGeneral(choosers_, area_);
    pages_[kMp3] = new COptionMP3(area_);
    pages_[kCddb] = new COptionCDDB(choosers_, onClearCddbCache, area_);
    pages_[kCdrom] = new COptionCDROM(units, currentUnit, area_);
    pages_[kAppearance] = new COptionColor(choosers_.color, area_);
    pages_[kMisc] = new COptionMisc(choosers_, area_);
    const Text names[] = {Text::OptionsPageOutput, Text::OptionsPageMp3, Text::OptionsPageCddb,
                          Text::OptionsPageCdrom, Text::OptionsPageAppearance, Text::OptionsPageMisc};
    for (int i = 0; i < kPageCount; ++i) {
        area_->addWidget(pages_[i]);
        auto* item = new QTreeWidgetItem(tree_, {UiText(names[i])});
        item->setData(0, Qt::UserRole, i);
    }
    connect(tree_, &QTreeWidget::currentItemChanged, this, &COptionsSheet::PageChanged);
    tree_->setCurrentItem(tree_->topLevelItem(kGeneral));

    ok_ = new QPushButton(UiText(Text::ButtonOkPlain), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(UiText(Text::ButtonCancel), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok_, &QPushButton::clicked, this, &COptionsSheet::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsSheet::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(tree_);
    top->addWidget(area_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(EtchedLabel::Banner(this));
    bottom->addStretch(1);
    bottom->addWidget(ok_);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(600, 420);
}

OptionPage* COptionsSheet::CurrentPage() const { return static_cast<OptionPage*>(area_->currentWidget()); }

QWidget* COptionsSheet::Control(int id) const {
    for (OptionPage* page : pages_)
        if (QWidget* control = page->Control(id)) return control;
    return nullptr;
}

void COptionsSheet::SelectPage(int index) { tree_->setCurrentItem(tree_->topLevelItem(index)); }

void COptionsSheet::ShowOnly(int index) { area_->setCurrentIndex(index); }

void COptionsSheet::PageChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (reverting_ || !current) return;
    if (previous) {
        OptionPage* leaving = pages_[previous->data(0, Qt::UserRole).toInt()];
        if (area_->currentWidget() == leaving && !leaving->ReadBack()) {
            // The selection stays on the page whose field failed; the field keeps the focus.
            reverting_ = true;
            QWidget* focus = QApplication::focusWidget();
            tree_->setCurrentItem(previous);
            reverting_ = false;
            if (focus) focus->setFocus();
            return;
        }
    }
    ShowOnly(current->data(0, Qt::UserRole).toInt());
}

bool COptionsSheet::StoreGeneral() {
    auto* page = static_cast<COptionGeneral*>(pages_[kGeneral]);
    if (!page->ReadBack()) return false;
    const GeneralPageCheck check = CheckGeneralPage(S(TextOf(page, 1036)), S(static_cast<QComboBox*>(page->Control(1165))->currentText()));
    if (!check.ok) {
        platform::ShowMessage(check.message, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        if (check.focusRuleBox) page->Control(1165)->setFocus();
        else page->Control(1036)->setFocus();
        return false;
    }
    AppSettings& s = Settings();
    s.OutputFormat = Index(page, 1171);
    s.Normalize = Checked(page, 1173) ? 1 : 0;
    s.NormalizeRatio = page->ratio;
    return true;
}

bool COptionsSheet::StoreMp3() {
    OptionPage* page = pages_[kMp3];
    AppSettings& s = Settings();
    s.BitRate = Index(page, 1042);
    s.EnableID3 = Checked(page, 1052);
    s.EnableID3V2 = Checked(page, 1186);
    s.EnableVBR = Checked(page, 1045);
    s.MaxBitRate = Index(page, 1044);
    s.MPEGQuality = Index(page, 1046);
    s.VBRQuality = Index(page, 1047);
    s.MP3Encoder = Index(page, 1035);
    s.WriteVBRHeader = Checked(page, 1170);
    s.StereoMode = Index(page, 1169);
    return true;
}

bool COptionsSheet::StoreCddb() {
    auto* page = static_cast<COptionCDDB*>(pages_[kCddb]);
    if (!page->ReadBack()) {
        platform::ShowMessage(res::LoadString(57682), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        return false;
    }
    // The server is a cddb.cgi address over HTTP or HTTPS; blank is the public server.
    std::string server = S(TextOf(page, 1084).trimmed());
    if (server.empty()) server = kDefaultCddbServerUrl;
    if (!cddb::PlausibleServerUrl(server)) {
        platform::ShowMessage("Please input the CDDB server as an http:// or https:// address!", platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning);
        page->Control(1084)->setFocus();
        return false;
    }
    const std::string folder = TrimmedFolder(S(TextOf(page, 1082))) + "/";
    if (!platform::CreateDirectoryPath(folder)) {
        QString text = QString::fromUtf8(res::LoadString(res::kCannotCreateDirectory));
        platform::ShowMessage(S(text.replace(QStringLiteral("%s"), Q(folder))), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        page->Control(1082)->setFocus();
        return false;
    }
    AppSettings& s = Settings();
    s.PROXY = Checked(page, 1079);
    s.PROXYHOST = S(TextOf(page, 1080));
    s.ProxyPort = page->port;
    s.ServerTimeout = page->timeout;
    s.CacheSize = page->size;
    s.CACHEDIRECTORY = folder;
    s.ServerURL = server;
    s.PROXYPASSWORD = S(TextOf(page, 1037));
    s.PROXYUSERNAME = S(TextOf(page, 1128));
    return true;
}

bool COptionsSheet::StoreCdrom() {
    auto* page = static_cast<COptionCDROM*>(pages_[kCdrom]);
    if (!page->ReadBack()) return false;
    AppSettings& s = Settings();
    s.DeleteSilence = Checked(page, 1118);
    s.DisableAutoPlay = Checked(page, 1119);
    s.BufferSize = page->buffer;
    s.LeadingFrame = page->leading;
    s.TrailingFrame = page->trailing;
    s.DeviceType = Index(page, 1117);
    s.RetryTimes = page->retry;
    chosenUnit_ = Index(page, 1116);
    if (chosenUnit_ >= 0) s.CDROMDriver = chosenUnit_;
    s.BoolSkipError = Checked(page, 1167);
    return true;
}

void COptionsSheet::StoreMisc() {
    OptionPage* page = pages_[kMisc];
    AppSettings& s = Settings();
    std::string player = S(TextOf(page, 1159));
    while (!player.empty() && std::isspace(static_cast<unsigned char>(player.back()))) player.pop_back();
    s.MP3Player = player;
    s.MP3PlayerParameters = S(TextOf(page, 1160));
    for (std::size_t k = 0; k < kReplaceIds.size(); ++k) s.ReplaceStr[k] = S(TextOf(page, kReplaceIds[k]));
    s.ThreadPriority = Index(page, 1168);
}

void COptionsSheet::accept() {
    // Page by page: what passed stays stored even when a later page fails.
    using Step = bool (COptionsSheet::*)();
    const std::pair<int, Step> steps[] = {{kGeneral, &COptionsSheet::StoreGeneral},
                                          {kMp3, &COptionsSheet::StoreMp3},
                                          {kCddb, &COptionsSheet::StoreCddb},
                                          {kCdrom, &COptionsSheet::StoreCdrom}};
    for (const auto& [index, step] : steps) {
        if (!(this->*step)()) {
            QWidget* focus = QApplication::focusWidget();
            ShowOnly(index);
            if (focus) focus->setFocus();
            return;
        }
    }
    colorsChanged_ = static_cast<COptionColor*>(pages_[kAppearance])->Confirm();
    StoreMisc();
    QDialog::accept();
}

// ---- Advanced ----

CAdvancedDialog::CAdvancedDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(Text::AdvancedTitle));
    const AppSettings& s = Settings();
    auto* group = new QGroupBox(UiText(Text::AdvancedGroupMp3Parameters), this);
    auto* column = new QVBoxLayout(group);
    bits_[0] = Check(this, 1049, Text::CheckSetCopyrightBit, s.Copyright);
    bits_[1] = Check(this, 1050, Text::CheckSetOriginalBit, s.Original);
    bits_[2] = Check(this, 1051, Text::CheckSetPrivateBit, s.Private);
    for (QCheckBox* bit : bits_) column->addWidget(bit);
    auto* ok = new QPushButton(UiText(Text::ButtonOkPlain), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(UiText(Text::ButtonCancel), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void CAdvancedDialog::accept() {
    // Stored at once, whatever happens to the Options dialog afterwards.
    AppSettings& s = Settings();
    s.Copyright = bits_[0]->isChecked();
    s.Original = bits_[1]->isChecked();
    s.Private = bits_[2]->isChecked();
    QDialog::accept();
}

}  // namespace velmora::ui
