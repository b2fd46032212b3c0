// The window's naming and settings: the Options sheet with its limits, OK and Cancel and
// the steps after OK, the info dialogs and the case commands.
#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/settings.h"
#include "cdrom/disc_toc.h"
#include "pipeline/encoder_binding.h"
#include "pipeline/genre_table.h"
#include "platform/registry.h"
#include "resources/string_table.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/conversion_file_dialog.h"
#include "ui/folder_browser.h"
#include "ui/info_dialogs.h"
#include "ui/options/color_page.h"
#include "ui/options/cdrom_page.h"
#include "ui/options/misc_page.h"
#include "ui/options/mp3_page.h"
#include "ui/options_sheet.h"

namespace velmora::ui {
namespace {

// Looks up a control on the sheet by its numeric id and casts it to the requested widget type. A
// missing control or one of another type gives null. EXPECT_NE only records a non-fatal failure
// tagged with the id, so the null pointer still goes back to the caller.
template <typename W>
W* Get(const COptionsSheet& sheet, int id) {
    auto* control = qobject_cast<W*>(sheet.Control(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A value-initialised OptionsChoosers with no chooser filled in. Tests that need the colour or
// folder chooser build their own set instead.
OptionsChoosers NoChoosers() { return {}; }

// Adds nothing to MainWindowTest. The sheet tests share its Settings() record, its shown_ list of
// displayed messages, its home_ folder and its WhenOpen and Open helpers.
class OptionsSheetTest : public MainWindowTest {};

// Each case types one value into one field, then tries to leave for the Misc page. A refused value
// must keep the sheet on its page, keep the page's tree item selected, return focus to the field
// and show exactly one range message. An accepted value lets the page change with no message.
TEST_F(OptionsSheetTest, LimitsAreTestedWhenThePageIsLeft) {
    // page indexes the sheet's pages, id names the field, value is the text typed and accepted is
    // the expected outcome.
    struct Case {
        int page, id;
        const char* value;
        bool accepted;
    };
    // The table probes each limit on both sides. For example, 1174 takes 1 and 100 but not 0 or
    // 101, and 1081 takes 99999 but not 100000 or -1. Text that is not a whole number, such as
    // "12ab", or is empty is refused like an out-of-range number.
    const Case cases[] = {
        {COptionsSheet::kGeneral, 1174, "0", false},        {COptionsSheet::kGeneral, 1174, "1", true},
        {COptionsSheet::kGeneral, 1174, "100", true},       {COptionsSheet::kGeneral, 1174, "101", false},
        {COptionsSheet::kCddb, 1081, "99999", true},        {COptionsSheet::kCddb, 1081, "100000", false},
        {COptionsSheet::kCddb, 1081, "-1", false},          {COptionsSheet::kCddb, 1085, "1000000", true},
        {COptionsSheet::kCddb, 1085, "1000001", false},     {COptionsSheet::kCddb, 1083, "4096000", true},
        {COptionsSheet::kCddb, 1083, "4096001", false},     {COptionsSheet::kCddb, 1083, "12ab", false},
        {COptionsSheet::kCdrom, 1136, "0", false},          {COptionsSheet::kCdrom, 1136, "1", true},
        {COptionsSheet::kCdrom, 1136, "100", true},         {COptionsSheet::kCdrom, 1136, "101", false},
        {COptionsSheet::kCdrom, 1120, "15000", true},       {COptionsSheet::kCdrom, 1120, "15001", false},
        {COptionsSheet::kCdrom, 1038, "15001", false},      {COptionsSheet::kCdrom, 1039, "255", true},
        {COptionsSheet::kCdrom, 1039, "256", false},        {COptionsSheet::kCdrom, 1039, "", false},
    };
    // The loop below checks only the start of the message, so this pins the full wording that
    // NumberLimitWarning builds from one pair of bounds.
    EXPECT_EQ(NumberLimitWarning(1, 100), "Please enter an integer between 1 and 100.");
    // With PROXY at 0 a bad value in 1081 is let through, as the end of
    // FieldLimitsCountCharactersNotBytes shows. Both switches are set before any sheet is built so
    // the checked fields are live.
    Settings().PROXY = 1;
    Settings().DeleteSilence = 1;
    for (const Case& c : cases) {
        // Cleared per case so the size check below counts only this case's message.
        shown_.clear();
        // A fresh sheet per case, with one listed drive and drive 0 current, so a value refused in
        // one case cannot hold a later case on the wrong page.
        COptionsSheet sheet({"E:  ACME"}, 0, nullptr, NoChoosers());
        // Shown because the refused cases check where the focus went.
        sheet.show();
        sheet.SelectPage(c.page);
        // Makes sure the case starts on its own page, so the switch below is what leaves it.
        ASSERT_EQ(sheet.CurrentPage(), sheet.Page(c.page));
        auto* field = Get<QLineEdit>(sheet, c.id);
        field->setText(QString::fromLatin1(c.value));
        // Switching to Misc is what runs the current page's limit check; no case sits on the Misc
        // page itself.
        sheet.SelectPage(COptionsSheet::kMisc);
        if (c.accepted) {
            EXPECT_EQ(sheet.CurrentPage(), sheet.Page(COptionsSheet::kMisc)) << c.id << " " << c.value;
            EXPECT_TRUE(shown_.empty()) << c.id << " " << c.value;
        } else {
            EXPECT_EQ(sheet.CurrentPage(), sheet.Page(c.page)) << c.id << " " << c.value;
            // The tree selection must follow the sheet back to the refused page, or tree and page
            // would disagree.
            EXPECT_EQ(sheet.Tree()->currentItem(), sheet.Tree()->topLevelItem(c.page));
            EXPECT_EQ(sheet.focusWidget(), field) << c.id << " " << c.value;
            ASSERT_EQ(shown_.size(), 1u) << c.id << " " << c.value;
            // rfind searching from position 0 can only match at the very start, so 0 means the
            // message begins with this text.
            EXPECT_EQ(shown_[0].rfind("Please enter an integer between ", 0), 0u) << shown_[0];
        }
    }
}

// Builds a sheet on two drives with the second one current, then checks the loaded values and that
// each switch box enables its dependent fields as soon as it is checked, with no OK needed.
TEST_F(OptionsSheetTest, PagesShowTheSettingsAndEnableTheirDependentFields) {
    Settings().NormalizeRatio = 0;  // outside 1..100: shown as 95
    Settings().ThreadPriority = 9;  // outside 0..4: shown as Normal
    // Both trailing slashes are dropped when the folder is shown in the field.
    Settings().OutputFolder = "/music/out//";
    Settings().EnableVBR = 0;
    // Index 1 makes the second listed drive the current one.
    COptionsSheet sheet({"E:  ACME", "F:  OTHER"}, 1, nullptr, NoChoosers());
    QStringList pages;
    // Collects the tree's top-level labels in order; the page constants such as kGeneral index
    // this same order.
    for (int i = 0; i < sheet.Tree()->topLevelItemCount(); ++i) pages << sheet.Tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(pages, QStringList({"Output", "MP3", "CDDB", "CD-ROM", "Appearance", "Misc."}));
    EXPECT_EQ(Get<QLineEdit>(sheet, 1174)->text(), "95");
    EXPECT_EQ(Get<QComboBox>(sheet, 1168)->currentText(), "Normal");
    EXPECT_EQ(Get<QLineEdit>(sheet, 1036)->text(), "/music/out");
    EXPECT_EQ(Get<QComboBox>(sheet, 1116)->currentIndex(), 1);  // the current drive, not the setting
    // The item counts pin the fixed lists behind these two boxes.
    EXPECT_EQ(Get<QComboBox>(sheet, 1117)->count(), 13);
    EXPECT_EQ(Get<QComboBox>(sheet, 1042)->count(), 14);

    // Each group starts disabled; the check box's state change alone enables its group.
    for (int id : {1044, 1046, 1047, 1170}) EXPECT_FALSE(sheet.Control(id)->isEnabled()) << id;
    Get<QCheckBox>(sheet, 1045)->setChecked(true);
    for (int id : {1044, 1046, 1047, 1170}) EXPECT_TRUE(sheet.Control(id)->isEnabled()) << id;
    for (int id : {1080, 1081, 1128, 1037}) EXPECT_FALSE(sheet.Control(id)->isEnabled()) << id;
    Get<QCheckBox>(sheet, 1079)->setChecked(true);
    for (int id : {1080, 1081, 1128, 1037}) EXPECT_TRUE(sheet.Control(id)->isEnabled()) << id;
    for (int id : {1120, 1038}) EXPECT_FALSE(sheet.Control(id)->isEnabled()) << id;
    Get<QCheckBox>(sheet, 1118)->setChecked(true);
    for (int id : {1120, 1038}) EXPECT_TRUE(sheet.Control(id)->isEnabled()) << id;
}

// A page stores into the record it is given exactly what it loaded from another, so a
// field left out of Load or Store, or read from the wrong control, shows here.
TEST_F(OptionsSheetTest, PagesStoreWhatTheyLoadedIntoTheGivenRecord) {
    // Every field the three pages load gets a value that differs from the defaults, so a field
    // left out of Load or Store ends up with the default in stored and fails a comparison.
    AppSettings shown;
    shown.MP3Encoder = 0;
    shown.EnableID3 = 1, shown.EnableID3V2 = 0, shown.EnableVBR = 1, shown.WriteVBRHeader = 1;
    shown.BitRate = 3, shown.MaxBitRate = 11, shown.MPEGQuality = 2, shown.VBRQuality = 6, shown.StereoMode = 1;
    shown.DeviceType = 5, shown.DeleteSilence = 1, shown.LeadingFrame = 12, shown.TrailingFrame = 34;
    shown.DisableAutoPlay = 0, shown.BoolSkipError = 1, shown.RetryTimes = 9, shown.BufferSize = 77;
    shown.MP3Player = "/opt/player/bin/play", shown.MP3PlayerParameters = "-q --";
    // Each replacement slot gets its own letter, 'a' for slot 0 and 'b' for slot 1, so a value
    // stored into the wrong slot shows.
    for (std::size_t k = 0; k < shown.ReplaceStr.size(); ++k) shown.ReplaceStr[k] = std::string(1, char('a' + k));
    shown.ThreadPriority = 4;
    // A copy of the program's record, used to prove that the pages write only into the record they
    // are handed.
    const AppSettings before = Settings();
    OptionsChoosers none;
    COptionMP3 mp3(nullptr);
    // An empty drive list with index -1 gives the page no drive to store, which the CDROMDriver
    // check below relies on.
    COptionCDROM cdrom({}, -1, nullptr);
    COptionMisc misc(none, nullptr);
    AppSettings stored;
    // Store returns false when a page refuses a value. Every shown value is within range, so a
    // false result stops the test here.
    for (OptionPage* page : std::initializer_list<OptionPage*>{&mp3, &cdrom, &misc}) {
        page->Load(shown);
        ASSERT_TRUE(page->Store(stored));
    }
    // Gathers the int fields into one vector so a single EXPECT_EQ compares them all and prints
    // both lists on a mismatch.
    const auto mp3Fields = [](const AppSettings& s) {
        return std::vector<int>{s.MP3Encoder, s.EnableID3, s.EnableID3V2, s.EnableVBR,  s.WriteVBRHeader, s.BitRate,
                                s.MaxBitRate, s.MPEGQuality, s.VBRQuality, s.StereoMode};
    };
    const auto cdromFields = [](const AppSettings& s) {
        return std::vector<int>{s.DeviceType,      s.DeleteSilence, s.LeadingFrame, s.TrailingFrame,
                                s.DisableAutoPlay, s.BoolSkipError, s.RetryTimes,   s.BufferSize};
    };
    EXPECT_EQ(mp3Fields(stored), mp3Fields(shown));
    EXPECT_EQ(cdromFields(stored), cdromFields(shown));
    EXPECT_EQ(stored.MP3Player, shown.MP3Player);
    EXPECT_EQ(stored.MP3PlayerParameters, shown.MP3PlayerParameters);
    EXPECT_EQ(stored.ReplaceStr, shown.ReplaceStr);
    EXPECT_EQ(stored.ThreadPriority, shown.ThreadPriority);
    // With no drive listed the drive setting stays; the program's own record is not touched.
    EXPECT_EQ(stored.CDROMDriver, AppSettings{}.CDROMDriver);
    EXPECT_EQ(mp3Fields(Settings()), mp3Fields(before));
    EXPECT_EQ(cdromFields(Settings()), cdromFields(before));
}

// Covers two things: length limits count characters rather than bytes or UTF-16 units, and a
// disabled field is not checked when the page is left or OK is pressed.
TEST_F(OptionsSheetTest, FieldLimitsCountCharactersNotBytes) {
    COptionsSheet sheet({}, -1, nullptr, NoChoosers());
    // Sends one key click per character, carrying the character as the event text. The line edit's
    // own input handling and length limit then apply, which setText would bypass.
    auto type = [](QWidget* field, const QString& text) {
        for (QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    auto* replace = Get<QLineEdit>(sheet, 1162);
    // Cleared first because the field starts with the loaded replacement text.
    replace->clear();
    // Six letters of two bytes each fit; a seventh character is refused whole.
    type(replace, QStringLiteral("éééééé"));
    type(replace, QStringLiteral("é"));
    EXPECT_EQ(replace->text(), QStringLiteral("éééééé"));
    auto* player = Get<QLineEdit>(sheet, 1159);
    // 249 copies of one basic-plane character, with the cursor moved to the end. One more
    // character reaches the limit of 250.
    player->setText(QString(249, QChar(0x6771)));
    player->end(false);
    // A character outside the basic plane is two UTF-16 units but one character.
    player->insert(QString::fromUcs4(U"\U0001F3B5"));
    // 249 + 1 = 250 code points, even though text() now holds 251 UTF-16 units; toUcs4 counts code
    // points.
    EXPECT_EQ(player->text().toUcs4().size(), 250);
    type(player, QStringLiteral("x"));
    // A 251st character is refused.
    EXPECT_EQ(player->text().toUcs4().size(), 250);
    // A disabled field with a bad value keeps the stored value and lets the page go.
    Settings().PROXY = 0;
    // Built after PROXY is cleared, so the dependent port field starts disabled.
    COptionsSheet off({}, -1, nullptr, NoChoosers());
    off.SelectPage(COptionsSheet::kCddb);
    Get<QLineEdit>(off, 1081)->setText("100000");
    off.SelectPage(COptionsSheet::kMisc);
    EXPECT_EQ(off.CurrentPage(), off.Page(COptionsSheet::kMisc));
    // OK stores the pages, yet the port keeps the 80 already held instead of taking the bad
    // 100000.
    off.OkButton()->click();
    EXPECT_EQ(Settings().ProxyPort, 80);
}

TEST_F(OptionsSheetTest, OkStoresPageByPageAndKeepsWhatPassedBeforeAFailure) {
    // Points the output folder into the temporary home.
    Settings().OutputFolder = home_.path("out").string() + "/";
    Settings().PROXY = 1;
    COptionsSheet sheet({}, -1, nullptr, NoChoosers());
    // Whatever is typed in 1165 is what NamingRule holds after OK, as the checks below show.
    Get<QComboBox>(sheet, 1165)->setCurrentText("<artist>\\<title>");
    // One past 1081's limit from the first test; PROXY at 1 keeps the field checked.
    Get<QLineEdit>(sheet, 1081)->setText("100000");
    // Index 3 here is what BitRate holds after OK.
    Get<QComboBox>(sheet, 1042)->setCurrentIndex(3);
    // OK stores the pages in tree order. Output and MP3 are stored before the CDDB page refuses
    // the port, and nothing after it is stored.
    sheet.OkButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    // A refused OK does not accept the dialog.
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    // Two messages appear; the last one is the resource string checked next.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1], res::LoadString(57682));
    EXPECT_EQ(Settings().NamingRule, "<artist>\\<title>");  // stored before the CDDB page failed
    EXPECT_EQ(Settings().BitRate, 3);
    EXPECT_EQ(Settings().ProxyPort, 80);
    // The sheet moves to the page whose value was refused.
    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(COptionsSheet::kCddb));
    // Cancel after a partial OK does not undo what was already stored.
    sheet.reject();
    EXPECT_EQ(Settings().NamingRule, "<artist>\\<title>");

    // A rule without a variable keeps the sheet on the Output page with nothing stored.
    Settings() = AppSettings{};
    COptionsSheet second({}, -1, nullptr, NoChoosers());
    // Shown and moved to Misc, so the check below proves OK brings back the Output page to point
    // at the refused rule.
    second.show();
    second.SelectPage(COptionsSheet::kMisc);
    // Given that "<title>" is accepted elsewhere, this capitalised tag does not count as a
    // variable.
    Get<QComboBox>(second, 1165)->setCurrentText("<Title>");
    Get<QComboBox>(second, 1042)->setCurrentIndex(3);
    second.OkButton()->click();
    EXPECT_EQ(shown_.back(), res::LoadString(res::kNamingRuleNeedsVariable));
    EXPECT_EQ(second.CurrentPage(), second.Page(COptionsSheet::kGeneral));
    EXPECT_EQ(second.focusWidget(), second.Control(1165));
    // Nothing is stored, not even the later MP3 page's bit rate, because the Output page is
    // checked first.
    EXPECT_EQ(Settings().NamingRule, AppSettings{}.NamingRule);
    EXPECT_EQ(Settings().BitRate, AppSettings{}.BitRate);
}

TEST_F(OptionsSheetTest, OkStoresEveryPageAndCancelAfterSetDefaultChangesNothing) {
    // Non-default colours give SetDefault something to change.
    Settings().TextColor = 0x123456;
    Settings().BackgroundColor = 0xFFFFFF;
    const AppSettings before = Settings();
    {
        COptionsSheet sheet({}, -1, nullptr, NoChoosers());
        // SetDefault changes only the page's controls, and reject discards them along with the
        // typed rule.
        static_cast<COptionColor*>(sheet.Page(COptionsSheet::kAppearance))->SetDefault();
        Get<QComboBox>(sheet, 1165)->setCurrentText("<number> <title>");
        sheet.reject();
    }
    EXPECT_EQ(Settings().TextColor, before.TextColor);
    EXPECT_EQ(Settings().BackgroundColor, before.BackgroundColor);
    EXPECT_EQ(Settings().NamingRule, before.NamingRule);

    // A nested folder that does not exist yet; OK creates it, as the is_directory check shows.
    const std::string cache = home_.path("cache dir/sub").string();
    COptionsSheet sheet({}, -1, nullptr, NoChoosers());
    static_cast<COptionColor*>(sheet.Page(COptionsSheet::kAppearance))->SetDefault();
    // The trailing "//" becomes a single "/" when stored, and the non-ASCII folder name passes
    // through.
    Get<QLineEdit>(sheet, 1036)->setText(QString::fromStdString(home_.path("out/é").string() + "//"));
    // The spaces around the path are trimmed, and the trailing "/" is kept once.
    Get<QLineEdit>(sheet, 1082)->setText(QString::fromStdString("  " + cache + "/ "));
    Get<QLineEdit>(sheet, 1081)->setText("8080");
    Get<QLineEdit>(sheet, 1136)->setText("7");
    Get<QComboBox>(sheet, 1117)->setCurrentIndex(4);
    // Trailing spaces are trimmed from the player path.
    Get<QLineEdit>(sheet, 1159)->setText("/usr/bin/player  ");
    // Text typed in 1072 is what slot 9 of ReplaceStr holds after OK.
    Get<QLineEdit>(sheet, 1072)->setText("_");
    sheet.OkButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const AppSettings& s = Settings();
    EXPECT_EQ(s.OutputFolder, home_.path("out/é").string() + "/");
    EXPECT_EQ(CurrentOutputFolder(), s.OutputFolder);
    EXPECT_EQ(s.CACHEDIRECTORY, cache + "/");
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    EXPECT_EQ(s.ProxyPort, 8080);
    EXPECT_EQ(s.RetryTimes, 7);
    EXPECT_EQ(s.DeviceType, 4);
    EXPECT_EQ(s.MP3Player, "/usr/bin/player");
    EXPECT_EQ(s.ReplaceStr[9], "_");
    // These are the values SetDefault puts in; the shadow colour is not among the colours it
    // resets.
    EXPECT_EQ(s.TextColor, 65280u);
    EXPECT_EQ(s.TextSelColor, 65535u);
    EXPECT_EQ(s.BackgroundColor, 0u);
    EXPECT_EQ(s.StatusLineColor, 11847880u);
    EXPECT_EQ(s.TextShadowColor, before.TextShadowColor);
    // SetDefault changed the colours and OK kept them, so the sheet reports a colour change.
    EXPECT_TRUE(sheet.ColorsChanged());
}

TEST_F(OptionsSheetTest, ColourChooserTakesTheColourAndOkKeepsTwelveCustomColours) {
    OptionsChoosers choosers;
    std::uint32_t openedOn = 0;
    // The fake chooser records the colour it opened on, writes custom slots 3 and 14, and returns
    // a new colour.
    choosers.color = [&](QWidget*, std::uint32_t current, std::array<std::uint32_t, 16>& custom) -> std::optional<std::uint32_t> {
        openedOn = current;
        custom[3] = 0x123456;
        custom[14] = 0x654321;
        return 0x0000FFu;
    };
    {
        COptionsSheet cancelled({}, -1, nullptr, choosers);
        // 1149 opens the colour chooser for the colour that TextColor holds.
        Get<QPushButton>(cancelled, 1149)->click();
        cancelled.reject();
    }
    std::array<std::uint32_t, 16> stored{};
    // LoadCustomColors reads the kept custom colours. Slot 3 is still 0 because the chooser's edit
    // was dropped on Cancel.
    LoadCustomColors(stored);
    EXPECT_EQ(stored[3], 0u);  // nothing written on Cancel
    EXPECT_EQ(Settings().TextColor, AppSettings{}.TextColor);

    COptionsSheet sheet({}, -1, nullptr, choosers);
    Get<QPushButton>(sheet, 1149)->click();
    // The chooser opens on the colour the page currently shows.
    EXPECT_EQ(openedOn, AppSettings{}.TextColor);
    sheet.OkButton()->click();
    EXPECT_EQ(Settings().TextColor, 0x0000FFu);
    EXPECT_TRUE(sheet.ColorsChanged());
    // Filling with 7 first shows which slots LoadCustomColors leaves alone: the twelve kept ones
    // are overwritten and slots 12 to 15 are not.
    stored.fill(7);
    LoadCustomColors(stored);
    EXPECT_EQ(stored[3], 0x123456u);
    EXPECT_EQ(stored[0], 0xFFFFFFu);  // all white until chosen
    EXPECT_EQ(stored[14], 7u);        // the last four are not kept

    // OK with no colour touched reports no change, so the window need not repaint.
    COptionsSheet unchanged({}, -1, nullptr, NoChoosers());
    unchanged.OkButton()->click();
    EXPECT_FALSE(unchanged.ColorsChanged());
}

TEST_F(OptionsSheetTest, AdvancedBitsSurviveACancelledSheet) {
    COptionsSheet sheet({}, -1, nullptr, NoChoosers());
    sheet.SelectPage(COptionsSheet::kMp3);
    // The handler acts on the advanced dialog once it opens: it clears bits 0 and 2 and accepts.
    WhenOpen<CAdvancedDialog>([](CAdvancedDialog& advanced) {
        advanced.Bit(0)->setChecked(false);
        advanced.Bit(2)->setChecked(false);
        advanced.accept();
    });
    // 1043 on the MP3 page opens the advanced dialog.
    Get<QPushButton>(sheet, 1043)->click();
    sheet.reject();
    EXPECT_EQ(Settings().Copyright, 0);
    EXPECT_EQ(Settings().Original, 1);
    EXPECT_EQ(Settings().Private, 0);

    // A rejected advanced dialog leaves the bits as they were.
    WhenOpen<CAdvancedDialog>([](CAdvancedDialog& advanced) {
        advanced.Bit(1)->setChecked(false);
        advanced.reject();
    });
    // Built on its own and run modally; the handler above rejects it.
    CAdvancedDialog(nullptr).exec();
    EXPECT_EQ(Settings().Original, 1);
}

TEST_F(OptionsSheetTest, FolderButtonsAndTheBrowserStatusLine) {
    OptionsChoosers choosers;
    QString started;
    // The fake folder chooser records where it was started and returns a fixed folder.
    choosers.folder = [&](QWidget*, const QString& start) -> std::optional<QString> {
        started = start;
        return QStringLiteral("/chosen/folder");
    };
    Settings().CACHEDIRECTORY = "/var/cache/velmora/";
    COptionsSheet sheet({}, -1, nullptr, choosers);
    // The browse button starts the chooser on the cache folder without its trailing slash and
    // writes the choice into 1082.
    Get<QPushButton>(sheet, 1017)->click();
    EXPECT_EQ(started, "/var/cache/velmora");
    EXPECT_EQ(Get<QLineEdit>(sheet, 1082)->text(), "/chosen/folder");

    // Up to 35 characters are shown whole. Longer text keeps its first 35 characters plus "...",
    // so 36 characters become 35 plus "...". Accented letters count as one character each.
    EXPECT_EQ(FolderStatusText(QString(35, 'a')), QString(35, 'a'));
    EXPECT_EQ(FolderStatusText(QString(36, 'a')), QString(35, 'a') + "...");
    EXPECT_EQ(FolderStatusText(QString(40, QChar(0x00E9))), QString(35, QChar(0x00E9)) + "...");
    const std::string folder = home_.path("a folder whose name is rather long indeed").string();
    std::filesystem::create_directories(folder);
    // A browser opened on a folder selects it and shows the folder's status text at once.
    CFolderBrowser browser(QString::fromStdString(folder));
    EXPECT_EQ(browser.SelectedFolder(), QString::fromStdString(folder));
    EXPECT_EQ(browser.Status()->text(), FolderStatusText(QString::fromStdString(folder)));
    // Selecting another folder updates the status line to match.
    browser.Select(QString::fromStdString(home_.path("").string()));
    EXPECT_EQ(browser.Status()->text(), FolderStatusText(browser.SelectedFolder()));
}

// ---- the window's side ----

void InsertSecondDisc(test::TempHome& home) {
    // 2 × 150 sectors of 2352 bytes each. With the second track starting at 00:02:00, which is 150
    // sectors at 75 per second, the disc holds two tracks of 150 sectors.
    test::WriteFile(home.path("disc2/disc.bin"), std::string(2 * 150 * 2352, '\0'));
    test::WriteFile(home.path("disc2/disc.cue"),
                    "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
    // Adds drive F and loads the cue sheet into it; each helper call must return 0.
    ASSERT_EQ(test::CorvaneDrive("add F --type 0"), 0);
    ASSERT_EQ(test::CorvaneDrive("insert F " + home.path("disc2/disc.cue").string()), 0);
}

TEST_F(OptionsSheetTest, OkChangesDriveAndCommandSetAndRepaintsOnlyForColours) {
    InsertDisc();
    InsertSecondDisc(home_);
    CMainDialog& w = Open();
    // The first disc fills three rows before the drive changes.
    ASSERT_EQ(w.TrackListView()->RowCount(), 3);
    ASSERT_EQ(w.Device().CurrentDriveLetter(), 'E');
    // No disc information file exists yet; the count after the switch shows one was saved.
    ASSERT_EQ(StoredDiscFiles(), 0);
    WhenOpen<COptionsSheet>([](COptionsSheet& sheet) {
        // Index 1 of 1116 picks drive F, and index 3 of 1117 sets the drive type, checked below.
        Get<QComboBox>(sheet, 1116)->setCurrentIndex(1);
        Get<QComboBox>(sheet, 1117)->setCurrentIndex(3);
        sheet.OkButton()->click();
    });
    // RunCommand opens the sheet modally, and the handler runs inside it.
    w.RunCommand(cmd::kOptions);
    EXPECT_EQ(w.Device().CurrentDriveLetter(), 'F');
    // Changing the drive rereads the table of contents: the second disc has two tracks.
    EXPECT_EQ(w.TrackListView()->RowCount(), 2);
    EXPECT_EQ(w.StatusLine()->text(), QString::fromStdString(w.Device().DriveLabel()));
    EXPECT_TRUE(w.StatusLine()->text().startsWith("F:"));
    EXPECT_EQ(w.Device().driveType(), cdrom::DriveType::ScsiSony);
    EXPECT_EQ(Settings().CDROMDriver, 1);
    EXPECT_EQ(StoredDiscFiles(), 1);  // the first disc's information was kept before its rows went
    // The busy mark taken for the command is released once the sheet closes.
    EXPECT_FALSE(w.CommandBusy());

    // Set Default then OK: the list takes the default colours at once.
    Settings().BackgroundColor = 0xFFFFFF;
    w.TrackListView()->ApplyColors();
    WhenOpen<COptionsSheet>([](COptionsSheet& sheet) {
        static_cast<COptionColor*>(sheet.Page(COptionsSheet::kAppearance))->SetDefault();
        sheet.OkButton()->click();
    });
    // The toolbar command opens the same sheet as the menu one.
    w.RunCommand(cmd::kButtonOptions);
    EXPECT_EQ(Settings().BackgroundColor, 0u);
    // The list's palette changes straight after OK because the colours changed.
    EXPECT_EQ(w.TrackListView()->viewport()->palette().color(QPalette::Base), QColor(0, 0, 0));
}

TEST_F(OptionsSheetTest, AutoplayFollowsTheBoxAfterOk) {
    // Creates the key first so the value written after OK can be read back.
    platform::RegistryCreateKey(platform::RegistryRoot::ClassesRoot, "AudioCD\\Shell");
    CMainDialog& w = Open();
    // Each round presses OK with the box in one state. The key's default value must read "Play"
    // when autoplay is left on, and be empty when it is disabled.
    for (bool disable : {false, true}) {
        WhenOpen<COptionsSheet>([disable](COptionsSheet& sheet) {
            Get<QCheckBox>(sheet, 1119)->setChecked(disable);
            sheet.OkButton()->click();
        });
        w.RunCommand(cmd::kOptions);
        EXPECT_EQ(platform::RegistryGetString(platform::RegistryRoot::ClassesRoot, "AudioCD\\Shell", ""),
                  disable ? "" : "Play");
    }
}

TEST_F(OptionsSheetTest, OkPassesTheCddbPageToAnExistingControl) {
    CMainDialog& w = Open();
    // The CDDB control starts without a proxy, so the change below is visible.
    ASSERT_FALSE(w.CddbControl().GetOptions()->useProxy);
    shown_.clear();
    WhenOpen<COptionsSheet>([](COptionsSheet& sheet) {
        Get<QCheckBox>(sheet, 1079)->setChecked(true);
        Get<QLineEdit>(sheet, 1080)->setText("proxy.example");
        EXPECT_EQ(Get<QLineEdit>(sheet, 1084)->text(), kDefaultCddbServerUrl);
        // Not an address the control can send to: refused, the sheet stays.
        Get<QLineEdit>(sheet, 1084)->setText("gnudb.gnudb.org");
        // The first OK is refused with a message naming the CDDB server, and the sheet stays open.
        // That lets the handler set a valid address and press OK again.
        sheet.OkButton()->click();
        Get<QLineEdit>(sheet, 1084)->setText("https://cddb.example/~cddb/cddb.cgi");
        sheet.OkButton()->click();
    });
    w.RunCommand(cmd::kOptions);
    // Exactly one message: the refusal of the first address.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("CDDB server"), std::string::npos) << shown_[0];
    // The window's existing CDDB control now holds the new proxy and server.
    EXPECT_TRUE(w.CddbControl().GetOptions()->useProxy);
    EXPECT_EQ(w.CddbControl().GetOptions()->proxyHost, "proxy.example");
    EXPECT_EQ(Settings().ServerURL, "https://cddb.example/~cddb/cddb.cgi");
    EXPECT_EQ(w.CddbControl().GetOptions()->serverUrl, "https://cddb.example/~cddb/cddb.cgi");
}

TEST_F(OptionsSheetTest, EngineChangeFallsBackToTheOldEngineWithItsMessage) {
    CMainDialog& w = Open();
    ASSERT_TRUE(EncoderLoaded());
    shown_.clear();
    WhenOpen<COptionsSheet>([](COptionsSheet& sheet) {
        // Adds an engine entry that cannot be loaded and selects it.
        auto* engines = Get<QComboBox>(sheet, 1035);
        engines->addItem("missing engine");
        engines->setCurrentIndex(1);
        sheet.OkButton()->click();
    });
    w.RunCommand(cmd::kOptions);
    ASSERT_EQ(shown_.size(), 1u);
    // The message says the old engine is kept, and an encoder is still loaded afterwards.
    EXPECT_EQ(shown_[0], res::LoadString(res::kEncoderLoadFailedUseOld));
    EXPECT_TRUE(EncoderLoaded());
    // Switches back to the first engine so later tests start from it.
    ChangeEncoder(0);
}

TEST_F(OptionsSheetTest, ConversionCommandsRunTheSheetUnderTheirOwnBusyMark) {
    CMainDialog& w = Open();
    // With the busy mark held, the menu command opens nothing.
    ASSERT_TRUE(w.Host().BeginCommand());
    w.RunCommand(cmd::kOptions);  // busy: nothing opens
    WhenOpen<COptionsSheet>([](COptionsSheet& sheet) {
        Get<QComboBox>(sheet, 1165)->setCurrentText("<title>");
        sheet.OkButton()->click();
    });
    // RunOptions(true) opens the sheet even while busy and stores its OK, but leaves the mark in
    // place for its caller to end.
    w.RunOptions(true);
    EXPECT_EQ(Settings().NamingRule, "<title>");
    EXPECT_TRUE(w.CommandBusy());
    w.Host().EndCommand();
}

TEST_F(OptionsSheetTest, ConversionFileDialogCarriesTheOptionsButton) {
    int ran = 0;
    // A zero-delay single shot runs once the file dialog's modal loop is running. It finds the
    // dialog, clicks its "options" button and then cancels.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* button = dialog->findChild<QPushButton*>("options")) button->click();
        dialog->reject();
    });
    // The cancelled dialog returns an empty list, while the callback ran once from the button.
    EXPECT_TRUE(ChooseConversionFiles(nullptr, "Encode WAV to MP3", "WAV Files (*.wav)", [&] { ++ran; }).empty());
    EXPECT_EQ(ran, 1);
}

class InfoDialogTest : public MainWindowTest {};

TEST_F(InfoDialogTest, TrackInfoEditReachesTheListTheDatabaseAndTheTags) {
    InsertDisc();
    CMainDialog& w = Open();
    // Highlights the second row, whose default title the dialog shows as "Track 2".
    w.TrackListView()->SetHighlighted(1);
    // Non-ASCII letters follow the title through the file name, the tag and the database file.
    const QString title = QStringLiteral("Été à Łódź");
    WhenOpen<CTrackInfoDialog>([&](CTrackInfoDialog& dialog) {
        EXPECT_EQ(dialog.Fields()->title->text(), "Track 2");
        dialog.Fields()->title->setText(title);
        dialog.Fields()->genre->setEditText("Jazz");
        dialog.accept();
    });
    w.RunCommand(cmd::kTrackInfo);
    EXPECT_EQ(w.TrackListView()->Text(1, 1), title);
    EXPECT_FALSE(w.CommandBusy());
    // Refresh TOC reads the stored information back without losing the edit.
    w.RunCommand(cmd::kRefreshToc);
    EXPECT_EQ(w.TrackListView()->Text(1, 1), title);

    // The next rip names the file after the title and tags it in Unicode.
    w.TrackListView()->SetChecked(1, true);
    w.RunCommand(cmd::kExtract);
    // SpinUntil keeps the event loop running until the rip reports its end.
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
    ASSERT_EQ(w.Processing()->state().results().size(), 1u);
    const std::string mp3 = w.Processing()->state().results()[0];
    EXPECT_NE(mp3.find(title.toStdString()), std::string::npos) << mp3;
    // Builds the little-endian UTF-16 bytes, low byte then high, so 'É' (U+00C9) becomes C9 00.
    // The tag must contain that byte run.
    const std::u16string wide = title.toStdU16String();
    std::string utf16;
    for (char16_t unit : wide) utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    EXPECT_NE(test::ReadFile(mp3).find(utf16), std::string::npos);
    // Closing the processing window ends the command, after which the busy mark clears.
    w.Processing()->close();
    ASSERT_TRUE(SpinUntil([&] { return !w.CommandBusy(); }));

    // Eject saves it into the disc's database file.
    w.RunCommand(cmd::kEject);
    std::string db;
    // db keeps the last file the iterator visits; with one disc saved, that is its file.
    for (const auto& entry : std::filesystem::directory_iterator(home_.path("home/db"))) db = test::ReadFile(entry.path());
    EXPECT_NE(db.find(title.toStdString()), std::string::npos) << db;
}

TEST_F(InfoDialogTest, EveryWayOpensTrackInfoAndNeedsAHighlightedRow) {
    InsertDisc();
    CMainDialog& w = Open();
    shown_.clear();
    // With no highlighted row a message is shown and nothing opens.
    w.RunCommand(cmd::kTrackInfo);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], res::LoadString(124));
    EXPECT_FALSE(w.CommandBusy());
    w.TrackListView()->SetHighlighted(0);
    int opened = 0;
    // Menu, context menu and toolbar commands each open the dialog.
    for (int command : {cmd::kTrackInfo, cmd::kContextTrackInfo, cmd::kButtonTrackInfo}) {
        WhenOpen<CTrackInfoDialog>([&](CTrackInfoDialog& dialog) {
            ++opened;
            dialog.reject();
        });
        w.RunCommand(command);
    }
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
        // The window must be active for the key click to reach its shortcut.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &w; }));
        WhenOpen<CTrackInfoDialog>([&](CTrackInfoDialog& dialog) {
            ++opened;
            dialog.reject();
        });
        QTest::keyClick(&w, key);
        // Lets the dialog open and close before counting: 4 after F2, 5 after Return.
        QApplication::processEvents();
        EXPECT_EQ(opened, key == Qt::Key_F2 ? 4 : 5) << key;
    }
    EXPECT_EQ(opened, 5);
    // Only the first message, from the unhighlighted try, was shown.
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(InfoDialogTest, DiscInfoOkCancelAndCopyToEachTrack) {
    DiscInfo info;
    // Count is 4, but the dialog is told the disc has 3 tracks.
    info.Count = 4;
    info.Records[0].GenreName = "Chiptune Noir";  // not in the genre table
    info.Records[0].Genre = 5;
    info.Records[2].Title = "Two";
    {
        CDiscInfoDialog dialog(info, 3, "1A2B3C");
        EXPECT_EQ(dialog.Summary()->text(), "Disc Volume ID: 1A2B3C\nTotal Tracks:  3");
        EXPECT_EQ(dialog.Fields()->genre->currentText(), "Chiptune Noir");
        EXPECT_EQ(dialog.Fields()->genre->count(), 126);
        dialog.Fields()->artist->setText("Ånglarna");
        // Copy writes the artist into record 0 and tracks 1 to 3 at once, so it stays after
        // Cancel. Track 4 is skipped because the dialog's count of 3 is used, not Count. The album
        // typed afterwards is dropped.
        dialog.CopyButton()->click();
        dialog.Fields()->album->setText("not taken");
        dialog.reject();
    }
    EXPECT_EQ(info.Records[0].Artist, "Ånglarna");
    EXPECT_EQ(info.Records[0].Album, "");
    // The genre index is untouched by Cancel.
    EXPECT_EQ(info.Records[0].Genre, 5);
    for (int t : {1, 2, 3}) EXPECT_EQ(info.Records[t].Artist, "Ånglarna") << t;
    EXPECT_EQ(info.Records[4].Artist, "");
    EXPECT_EQ(info.Records[2].Title, "Two");
    {
        CDiscInfoDialog dialog(info, 3, "1A2B3C");
        // Accepting with a genre name that is not in the table sets the index to -1 and keeps the
        // name.
        dialog.accept();
    }
    EXPECT_EQ(info.Records[0].Genre, -1);
    EXPECT_EQ(info.Records[0].GenreName, "Chiptune Noir");
    {
        CDiscInfoDialog dialog(info, 3, "1A2B3C");
        // Picking an entry stores both its index and the table's name for it.
        dialog.Fields()->genre->setCurrentIndex(17);
        dialog.accept();
    }
    EXPECT_EQ(info.Records[0].Genre, 17);
    EXPECT_EQ(info.Records[0].GenreName, kGenreTable[17]);
}

TEST_F(InfoDialogTest, DiscInfoFromTheWindowShowsTheVolumeIdOrSaysNoCd) {
    InsertDisc();
    // With the disc ejected, the command shows a message, opens nothing and leaves no busy mark.
    ASSERT_EQ(test::CorvaneDrive("eject E"), 0);
    CMainDialog& w = Open();
    shown_.clear();
    w.RunCommand(cmd::kDiscInfoKey);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], res::LoadString(57700));
    EXPECT_FALSE(w.CommandBusy());

    // Reinserts the disc and rereads it so the disc dialog has a volume ID to show.
    ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    w.RunCommand(cmd::kRefreshToc);
    ASSERT_EQ(w.TrackListView()->RowCount(), 3);
    QString summary;
    WhenOpen<CDiscInfoDialog>([&](CDiscInfoDialog& dialog) {
        summary = dialog.Summary()->text();
        dialog.Fields()->album->setText("Sånger");
        dialog.accept();
    });
    w.RunCommand(cmd::kDiscInfo);
    EXPECT_TRUE(summary.startsWith("Disc Volume ID: ")) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith("\nTotal Tracks:  3")) << summary.toStdString();
    EXPECT_NE(summary, "Disc Volume ID: \nTotal Tracks:  3");  // the disc's identity is shown
    EXPECT_FALSE(w.CommandBusy());
}

TEST_F(InfoDialogTest, CaseCommandsChangeRowsAndRecordsWithoutTheBusyMark) {
    InsertDisc();
    CMainDialog& w = Open();
    // Mixes brackets, a hyphen and an apostrophe so the word-start rules show.
    w.TrackListView()->SetText(0, 1, QStringLiteral("the END of (the) [world] {x}a-b o'neil"));
    w.TrackListView()->SetText(1, 1, QStringLiteral("ÉTÉ 2 élan"));
    // The busy mark is held, yet the case commands still run.
    ASSERT_TRUE(w.Host().BeginCommand());
    // The first command raises the letter after a space or an opening bracket and lowers the rest.
    // Letters after '}', '-' or an apostrophe are lowered too, as "{X}a-b" and "O'neil" show.
    w.RunCommand(32856);
    EXPECT_EQ(w.TrackListView()->Text(0, 1), QStringLiteral("The End Of (The) [World] {X}a-b O'neil"));
    EXPECT_EQ(w.TrackListView()->Text(1, 1), QStringLiteral("Été 2 Élan"));
    // The next two commands make the whole text upper case and then lower case, accented letters
    // included.
    w.RunCommand(32854);
    EXPECT_EQ(w.TrackListView()->Text(1, 1), QStringLiteral("ÉTÉ 2 ÉLAN"));
    w.RunCommand(32855);
    EXPECT_EQ(w.TrackListView()->Text(1, 1), QStringLiteral("été 2 élan"));
    w.Host().EndCommand();
    // The records follow: Track Info shows the converted title.
    w.TrackListView()->SetHighlighted(2);
    WhenOpen<CTrackInfoDialog>([](CTrackInfoDialog& dialog) {
        EXPECT_EQ(dialog.Fields()->title->text(), "track 3");
        dialog.reject();
    });
    w.RunCommand(cmd::kTrackInfo);
}

}  // namespace
}  // namespace velmora::ui

namespace velmora::ui {
namespace {

// Run under Xvfb with QT_QPA_PLATFORM=xcb and VELMORA_SHOT_DIR set: each dialog is shown as
// a real window and taken from the screen.
TEST_F(OptionsSheetTest, RendersDialogsForInspection) {
    // Without the directory the test is skipped rather than failed.
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "VELMORA_SHOT_DIR not set";
    // Shows, raises and activates the widget, then waits 400 ms for it to paint. It grabs the
    // screen area of the frame and saves it as naming-<name>.png.
    auto save = [&](QWidget& w, const QString& name) {
        w.show();
        w.raise();
        QApplication::setActiveWindow(&w);
        QTest::qWait(400);
        const QRect frame = w.frameGeometry();
        // Grabbing window 0 over the frame's rectangle takes the screen itself, so the title bar
        // is included.
        QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/naming-" + name + ".png"));
    };
    Settings().OutputFolder = "/home/user/Music/Velmora/";
    Settings().CACHEDIRECTORY = "/home/user/.local/share/velmora/CACHE/";
    Settings().MP3Player = "/usr/bin/mpv";
    Settings().MP3PlayerParameters = "--no-video";
    // Drive labels padded with spaces, as a drive list can hold them.
    COptionsSheet sheet({"E:  ACME    Virtual CD-ROM  ", "F:  CORVANE Virtual Drive   "}, 0, nullptr, NoChoosers());
    // One name per page in tree order; the loop needs kPageCount entries.
    const char* names[] = {"output", "mp3", "cddb", "cdrom", "appearance", "misc"};
    for (int page = 0; page < COptionsSheet::kPageCount; ++page) {
        sheet.SelectPage(page);
        save(sheet, names[page]);
    }
    // A light colour set; the new sheet built below loads it onto the Appearance page.
    Settings().TextColor = 0x202020;
    Settings().TextSelColor = 0x0000C0;
    Settings().BackgroundColor = 0xF0F0F0;
    Settings().StatusLineColor = 0x804000;
    Settings().TextShadowColor = 0xC0C0C0;
    COptionsSheet light({}, -1, nullptr, NoChoosers());
    light.SelectPage(COptionsSheet::kAppearance);
    save(light, "appearance-light");
    light.hide();
    sheet.hide();

    CAdvancedDialog advanced;
    save(advanced, "advanced");
    advanced.hide();
    DiscInfo info;
    // The record's fields are set in declaration order, with 80 as the genre index.
    info.Records[0] = {"", "Ånglarna", "Sånger från Norr", "1998", "Remastered", "", "Folk", 80, "", "", "", "", ""};
    info.Records[1].Title = "Été à Łódź";
    CDiscInfoDialog disc(info, 12, "2A1F3C");
    save(disc, "disc-info");
    disc.hide();
    CTrackInfoDialog track(info.Records[1]);
    save(track, "track-info");
}

}  // namespace
}  // namespace velmora::ui
