/*
 * Builds the MP3 page and the Advanced dialog it opens, moving encoder settings between the
 * widgets and an AppSettings record. Each list on the page stores its current index, so the order
 * of entries in a list defines the stored number. The VBR check box enables the maximum rate, the
 * MPEG and VBR quality lists, and the header box. The Advanced dialog works directly on the global
 * Settings() record: it reads the three header bits when it is built and writes them in its own
 * accept, separately from the page's Load and Store.
 */
#include "ui/options/mp3_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings.h"
#include "pipeline/encoder_binding.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using namespace option_controls;
using parts::UiText;
using res::Text;

namespace {

// This list is built once for the minimum rate and once for the maximum, so both share one index
// scale; for example, index 8 is the Bitrate128 entry in each.
QStringList BitRateEntries() {
    return Texts({Text::Bitrate32, Text::Bitrate40, Text::Bitrate48, Text::Bitrate56, Text::Bitrate64, Text::Bitrate80,
                  Text::Bitrate96, Text::Bitrate112, Text::Bitrate128, Text::Bitrate160, Text::Bitrate192,
                  Text::Bitrate224, Text::Bitrate256, Text::Bitrate320});
}

}  // namespace

COptionMP3::COptionMP3(QWidget* parent) : OptionPage(parent) {
    // The engine list holds a single entry, the encoder's display name.
    engine_ = List(this, 1035, {QString::fromStdString(EncoderDisplayName())});
    id3v1_ = Check(this, 1052, Text::CheckEnableId3v1);
    id3v2_ = Check(this, 1186, Text::CheckEnableId3v2);
    auto* advanced = Button(this, 1043, Text::ButtonAdvanced);
    // The dialog is modal and lives on the stack for the call; its own accept stores the bits, so
    // the page's Store never touches them.
    connect(advanced, &QPushButton::clicked, this, [this] { CAdvancedDialog(this).exec(); });
    vbr_ = Check(this, 1045, Text::CheckEnableVbr);
    header_ = Check(this, 1170, Text::CheckWriteVbrHeader);
    minRate_ = List(this, 1042, BitRateEntries());
    maxRate_ = List(this, 1044, BitRateEntries());
    quality_ = List(this, 1046, Texts({Text::QualityNormal, Text::QualityLow, Text::QualityHigh, Text::QualityVoice}));
    QStringList levels;
    // VBR levels 1 to 9 sit at indexes 0 to 8, and Store saves the index, so level 5 is stored as
    // 4.
    for (int level = 1; level <= 9; ++level) levels << QString::number(level);
    vbrQuality_ = List(this, 1047, levels);
    stereo_ = List(this, 1169, Texts({Text::StereoModeStereo, Text::StereoModeJointStereo}));
    connect(vbr_, &QCheckBox::toggled, this, [this] { EnableVbrControls(); });
    // Closing the engine list up re-enables what depends on the engine.
    connect(engine_, qOverload<int>(&QComboBox::activated), this, [this] {
        EnableVbrControls();
        // EnableVbrControls changes only the four dependent controls, so the VBR box itself is
        // enabled separately here.
        vbr_->setEnabled(true);
    });

    auto* form = new QFormLayout;
    form->addRow(UiText(Text::LabelEncoderEngine), engine_);
    auto* tags = new QHBoxLayout;
    tags->addWidget(id3v1_);
    tags->addWidget(id3v2_);
    tags->addStretch(1);
    tags->addWidget(advanced);
    form->addRow(tags);
    form->addRow(UiText(Text::LabelMinBitrate), minRate_);
    form->addRow(UiText(Text::LabelStereoMode), stereo_);
    auto* vbrGroup = new QGroupBox(this);
    auto* vbrForm = new QFormLayout(vbrGroup);
    vbrForm->addRow(Row({vbr_, header_}, 1));
    vbrForm->addRow(UiText(Text::LabelMaxBitrate), maxRate_);
    vbrForm->addRow(UiText(Text::LabelMpegQuality), quality_);
    vbrForm->addRow(UiText(Text::LabelVbrQuality), vbrQuality_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(vbrGroup);
    layout->addStretch(1);
}

void COptionMP3::Load(const AppSettings& s) {
    Select(engine_, s.MP3Encoder);
    id3v1_->setChecked(s.EnableID3 != 0);
    id3v2_->setChecked(s.EnableID3V2 != 0);
    vbr_->setChecked(s.EnableVBR != 0);
    header_->setChecked(s.WriteVBRHeader != 0);
    Select(minRate_, s.BitRate);
    Select(maxRate_, s.MaxBitRate);
    Select(quality_, s.MPEGQuality);
    Select(vbrQuality_, s.VBRQuality);
    Select(stereo_, s.StereoMode);
    // Called after vbr_ is set, because setChecked emits toggled only on a change, and an
    // unchanged state would leave the enabled controls stale.
    EnableVbrControls();
}

bool COptionMP3::Store(AppSettings& s) {
    // Every value comes from the current widgets, including disabled VBR controls; nothing is
    // checked, so Store always succeeds.
    s.BitRate = minRate_->currentIndex();
    s.EnableID3 = id3v1_->isChecked();
    s.EnableID3V2 = id3v2_->isChecked();
    s.EnableVBR = vbr_->isChecked();
    s.MaxBitRate = maxRate_->currentIndex();
    s.MPEGQuality = quality_->currentIndex();
    s.VBRQuality = vbrQuality_->currentIndex();
    s.MP3Encoder = engine_->currentIndex();
    s.WriteVBRHeader = header_->isChecked();
    s.StereoMode = stereo_->currentIndex();
    return true;
}

void COptionMP3::EnableVbrControls() { EnableAll({maxRate_, quality_, vbrQuality_, header_}, vbr_->isChecked()); }

CAdvancedDialog::CAdvancedDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(Text::AdvancedTitle));
    // The bits are read from the global record, not from the record given to the page's Load.
    const AppSettings& s = Settings();
    auto* group = new QGroupBox(UiText(Text::AdvancedGroupMp3Parameters), this);
    auto* column = new QVBoxLayout(group);
    bits_[0] = Check(this, 1049, Text::CheckSetCopyrightBit);
    bits_[1] = Check(this, 1050, Text::CheckSetOriginalBit);
    bits_[2] = Check(this, 1051, Text::CheckSetPrivateBit);
    bits_[0]->setChecked(s.Copyright != 0);
    bits_[1]->setChecked(s.Original != 0);
    bits_[2]->setChecked(s.Private != 0);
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
    // The base accept closes the dialog only after the three bits are written.
    QDialog::accept();
}

}  // namespace velmora::ui
