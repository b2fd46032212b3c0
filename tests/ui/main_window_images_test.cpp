// Disc images from the window: opened or dropped images go into a virtual drive (made when
// none is free) and the window shows it; ejecting takes the image out and leaves the file.
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <map>

#include "app/disc_images.h"
#include "tests/ui/main_window_fixture.h"

namespace velmora::ui {
namespace {

// Builds disc images under the test home and reads back which image each drive of the drive tool
// holds, so tests can check the window against the drives themselves.
class DiscImageTest : public MainWindowTest {
protected:
    // A CUE sheet of `tracks` two-second tracks in its own folder.
    std::string WriteImage(const std::string& name, int tracks) {
        // The BIN file is all zero bytes, tracks times kTrackFrames frames of 2352 bytes each, so
        // every track is silence of the same length.
        test::WriteFile(home_.path(name + "/disc.bin"), std::string(tracks * kTrackFrames * 2352, '\0'));
        std::string cue = "FILE \"disc.bin\" BINARY\n";
        // Track t+1 starts at 00:0(2t):00, so the two- and three-track images used here start
        // their tracks at 00:00, 00:02 and 00:04.
        for (int t = 0; t < tracks; ++t)
            cue += "  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    INDEX 01 00:0" + std::to_string(2 * t) + ":00\n";
        test::WriteFile(home_.path(name + "/disc.cue"), cue);
        // The sheet's path is what OpenDiscImage takes and what the drive listing reports as the
        // image, so tests compare against this string.
        return home_.path(name + "/disc.cue").string();
    }
    // The image each virtual drive holds, by letter ("" for none).
    std::map<char, std::string> DriveImages() {
        QProcess list;
        // Runs the drive tool's list command and blocks until it ends; its JSON output holds one
        // entry per drive.
        list.start(QString::fromStdString(test::BinDir() + "/corvane-drive"), {"list", "--json"});
        list.waitForFinished();
        std::map<char, std::string> images;
        // Output that is not a JSON array gives an empty array here, so the map comes back empty,
        // which the failed-load test relies on.
        const QJsonArray drives = QJsonDocument::fromJson(list.readAllStandardOutput()).array();
        // Each entry is keyed by the first character of its letter; a drive with nothing in it
        // maps to an empty image string.
        for (const QJsonValue& d : drives)
            images[d["letter"].toString().at(0).toLatin1()] = d["image"].toString().toStdString();
        return images;
    }
};

TEST_F(DiscImageTest, WithoutADriveAnImageGetsOneAndIsShown) {
    CMainDialog& w = Open();
    // Opening without a drive shows the "No CDROM found" message, so it is cleared before the
    // image is opened.
    shown_.clear();
    const std::string cue = WriteImage("album", 2);
    ASSERT_TRUE(w.OpenDiscImage(cue));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_EQ(w.TrackListView()->RowCount(), 2);
    // With no drive at all the image gets a new drive D.
    EXPECT_EQ(w.Device().CurrentDriveLetter(), 'D');
    EXPECT_TRUE(w.TrackListView()->EmptyHint().isEmpty());
    // The map holds exactly one entry: drive D, holding the sheet.
    EXPECT_EQ(DriveImages(), (std::map<char, std::string>{{'D', cue}}));
    EXPECT_FALSE(w.CommandBusy());

    // Eject takes the image out of the drive; the files stay.
    w.RunCommand(cmd::kEject);
    // Eject empties the list, while drive D stays in the listing with an empty image.
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
    EXPECT_EQ(DriveImages(), (std::map<char, std::string>{{'D', ""}}));
    EXPECT_TRUE(std::filesystem::exists(cue));
    EXPECT_TRUE(std::filesystem::exists(home_.path("album/disc.bin")));

    // The emptied drive takes the next image; no second drive is made.
    const std::string other = WriteImage("other", 3);
    // The emptied drive is reused: the map still has D alone, now holding the three-track sheet.
    ASSERT_TRUE(w.OpenDiscImage(other));
    EXPECT_EQ(w.TrackListView()->RowCount(), 3);
    EXPECT_EQ(DriveImages(), (std::map<char, std::string>{{'D', other}}));
}

TEST_F(DiscImageTest, ADriveWithADiscKeepsItAndANewDriveTakesTheImage) {
    // The disc inserted here sits in home_/disc, which the last check expects to find still in
    // drive E.
    InsertDisc();  // drive E, three tracks
    CMainDialog& w = Open();
    ASSERT_EQ(w.TrackListView()->RowCount(), kTracks);
    const std::string cue = WriteImage("album", 2);
    ASSERT_TRUE(w.OpenDiscImage(cue));
    // Drive E already holds a disc, so the image goes into a new drive D and the window switches
    // to it.
    EXPECT_EQ(w.Device().CurrentDriveLetter(), 'D');
    EXPECT_EQ(w.TrackListView()->RowCount(), 2);
    const auto images = DriveImages();
    EXPECT_EQ(images.at('D'), cue);
    EXPECT_EQ(images.at('E'), home_.path("disc/disc.cue").string());
}

TEST_F(DiscImageTest, DroppedImagesAreOpenedAndOtherFilesRefused) {
    CMainDialog& w = Open();
    shown_.clear();
    const std::string cue = WriteImage("album", 2);
    // Sends a drag-enter and, only if that is accepted, the drop; the result says whether the
    // window took the drop.
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(50, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropped);
        // Lets work that the drop queues run before the list is counted.
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    };
    // The text file is never written: it is refused by its name at the drag-enter, so no drop is
    // sent.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(home_.path("notes.txt").c_str())}));
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
    // The sheet, not its BIN file, when both are dropped.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(home_.path("album/disc.bin").c_str()), QUrl::fromLocalFile(cue.c_str())}));
    // Of the BIN and the CUE dropped together, drive D ends up holding the sheet.
    EXPECT_EQ(w.TrackListView()->RowCount(), 2);
    EXPECT_EQ(DriveImages(), (std::map<char, std::string>{{'D', cue}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DiscImageTest, AnImageThatDoesNotLoadIsReportedAndLeavesNoDrive) {
    CMainDialog& w = Open();
    shown_.clear();
    // The sheet names a BIN file that does not exist, so loading the image fails.
    test::WriteFile(home_.path("broken/disc.cue"), "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n");
    EXPECT_FALSE(w.OpenDiscImage(home_.path("broken/disc.cue").string()));
    ASSERT_EQ(shown_.size(), 1u);
    // rfind with position 0 checks the message starts with this text.
    EXPECT_EQ(shown_[0].rfind("Can't open the disc image ", 0), 0u) << shown_[0];
    // An empty listing: no drive holds the image, and no drive is left over from the attempt.
    EXPECT_TRUE(DriveImages().empty());
    EXPECT_FALSE(w.CommandBusy());
}

TEST(DiscImageArguments, PathsAddressesAndNames) {
    // A file URL is turned into its local path with %20 decoded to a blank.
    EXPECT_EQ(LocalPathOfArgument("file:///music/My%20Album.cue"), "/music/My Album.cue");
    EXPECT_EQ(LocalPathOfArgument("/music/a.cue"), "/music/a.cue");
    // A URL that is not a file gives an empty path, and a web address gives drive letter 0.
    EXPECT_EQ(LocalPathOfArgument("https://example.org/a.cue"), "");
    EXPECT_EQ(DriveLetterOfCddaAddress("https://example.org/"), 0);
    // The extension check ignores case: .cue, .BIN and .Wav all count.
    for (const char* name : {"a.cue", "B.BIN", "c.Wav"}) EXPECT_TRUE(IsDiscImageName(name)) << name;
    // "cue" has no extension and ".cue.txt" ends in .txt, so neither counts.
    for (const char* name : {"a.mp3", "cue", ".cue.txt"}) EXPECT_FALSE(IsDiscImageName(name)) << name;
}

}  // namespace
}  // namespace velmora::ui
