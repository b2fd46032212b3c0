#include "pipeline/id3_tags.h"

#include <id3.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "pipeline/genre_table.h"

namespace velmora {
namespace {

// ---- Text conversion -------------------------------------------------------------
// Disc information holds UTF-8. Text that does not decode as UTF-8 (older databases kept
// 8-bit Latin-1) is taken byte by byte as Latin-1, so nothing is lost or rejected.

std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        if (b0 < 0x80) {
            extra = 0;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + extra >= text.size() && extra > 0) return std::nullopt;  // cut short
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values beyond the Unicode range are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::vector<char32_t> CodePoints(const std::string& text) {
    if (auto decoded = DecodeUtf8(text)) return *decoded;
    std::vector<char32_t> latin1;
    latin1.reserve(text.size());
    for (char c : text) latin1.push_back(static_cast<unsigned char>(c));
    return latin1;
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool FitsLatin1(const std::string& text) {
    for (char32_t cp : CodePoints(text))
        if (cp > 0xFF) return false;
    return true;
}

// Latin-1 bytes; a character beyond Latin-1 becomes '?', the usual stand-in of 8-bit text.
std::string ToLatin1(const std::string& text) {
    std::string out;
    for (char32_t cp : CodePoints(text)) out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    return out;
}

// UTF-16 code units as the tag library takes them. The library keeps the units it is
// given as raw bytes in host order but renders them as if they were big-endian, after a
// byte-order mark written in host order; on a little-endian host each unit therefore
// goes in byte-swapped, so that the file holds the order its mark announces.
unicode_t LibraryUnit(std::uint32_t unit) {
    auto u = static_cast<std::uint16_t>(unit);
    if constexpr (std::endian::native == std::endian::little)
        u = static_cast<std::uint16_t>((u >> 8) | (u << 8));
    return static_cast<unicode_t>(u);
}

std::vector<unicode_t> ToUtf16(const std::string& text) {
    std::vector<unicode_t> out;
    for (char32_t cp : CodePoints(text)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(LibraryUnit(0xD800 + (cp >> 10)));
            out.push_back(LibraryUnit(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(LibraryUnit(cp));
        }
    }
    out.push_back(0);
    return out;
}

// ---- Frames -----------------------------------------------------------------------

struct FrameValue {
    ID3_FrameID id;
    ID3_FieldID field;  // ID3FN_TEXT, or ID3FN_URL for the user URL frame
    std::string value;
};

std::vector<FrameValue> FrameValues(const TrackInfo& info) {
    char genre[32];
    std::snprintf(genre, sizeof genre, "(%d)", GenreIndexOf(info.GenreName));
    return {
        {ID3FID_TITLE, ID3FN_TEXT, info.Title},
        {ID3FID_LEADARTIST, ID3FN_TEXT, info.Artist},
        {ID3FID_ALBUM, ID3FN_TEXT, info.Album},
        {ID3FID_YEAR, ID3FN_TEXT, info.Year},
        {ID3FID_COMMENT, ID3FN_TEXT, info.Comment},
        {ID3FID_COMPOSER, ID3FN_TEXT, info.Composer},
        {ID3FID_ORIGARTIST, ID3FN_TEXT, info.OrigArtist},
        {ID3FID_COPYRIGHT, ID3FN_TEXT, info.Copyright},
        {ID3FID_WWWUSER, ID3FN_URL, info.URL},
        {ID3FID_ENCODEDBY, ID3FN_TEXT, info.EncodedBy},
        {ID3FID_CONTENTTYPE, ID3FN_TEXT, genre + info.GenreName},
    };
}

void SetEncoding(ID3Frame* frame, ID3_TextEnc encoding) {
    if (ID3Field* enc = ID3Frame_GetField(frame, ID3FN_TEXTENC)) ID3Field_SetINT(enc, encoding);
    for (ID3_FieldID id : {ID3FN_TEXT, ID3FN_DESCRIPTION}) {
        if (ID3Field* f = ID3Frame_GetField(frame, id)) ID3Field_SetEncoding(f, encoding);
    }
}

// Sets a frame's value for the tag version about to be rendered. Version 1 holds 8-bit
// text only: Latin-1 where it fits. Version 2 gets plain 8-bit text for ASCII and UTF-16
// text frames for anything else, so players show the characters as they are.
void SetFrameValue(ID3Frame* frame, const FrameValue& fv, bool unicode) {
    ID3Field* field = ID3Frame_GetField(frame, fv.field);
    if (!field) return;
    if (fv.field == ID3FN_URL) {
        // A URL field is always 8-bit.
        ID3Field_SetASCII(field, IsAscii(fv.value) ? fv.value.c_str() : ToLatin1(fv.value).c_str());
        return;
    }
    // The library writes the comment's empty description in UTF-16 without a byte-order
    // mark, which strict readers refuse (and then drop the whole comment). A comment that
    // fits Latin-1 is therefore written in Latin-1, which every reader takes; only one
    // that does not fit goes to UTF-16.
    const bool needsUnicode = unicode && !IsAscii(fv.value) && (fv.id != ID3FID_COMMENT || !FitsLatin1(fv.value));
    if (needsUnicode) {
        SetEncoding(frame, ID3TE_UTF16);
        const std::vector<unicode_t> text = ToUtf16(fv.value);
        ID3Field_SetUNICODE(field, text.data());
    } else {
        SetEncoding(frame, ID3TE_ISO8859_1);
        ID3Field_SetASCII(field, ToLatin1(fv.value).c_str());
    }
}

// The frames of the tag in the fixed order: an existing frame of the linked file is
// reused, a missing one created and attached.
std::vector<ID3Frame*> FindOrAttachFrames(ID3Tag* tag, const std::vector<FrameValue>& values) {
    std::vector<ID3Frame*> frames;
    for (const FrameValue& fv : values) {
        ID3Frame* frame = ID3Tag_FindFrameWithID(tag, fv.id);
        bool created = false;
        if (!frame) {
            frame = ID3Frame_NewID(fv.id);
            created = true;
        }
        if (frame) {
            SetFrameValue(frame, fv, false);
            if (created) ID3Tag_AttachFrame(tag, frame);  // the tag owns it now
        }
        frames.push_back(frame);
    }
    return frames;
}

struct TagDeleter {
    void operator()(ID3Tag* tag) const { ID3Tag_Delete(tag); }
};

}  // namespace

void WriteTags(const std::string& outputPath, const TrackInfo& info, bool version1, bool version2) {
    std::unique_ptr<ID3Tag, TagDeleter> tag(ID3Tag_New());
    if (!tag) return;
    ID3Tag_Link(tag.get(), outputPath.c_str());

    const std::vector<FrameValue> values = FrameValues(info);
    const std::vector<ID3Frame*> frames = FindOrAttachFrames(tag.get(), values);

    if (version1) ID3Tag_UpdateByTagType(tag.get(), ID3TT_ID3V1);
    if (version2) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i]) SetFrameValue(frames[i], values[i], true);
        ID3Tag_UpdateByTagType(tag.get(), ID3TT_ID3V2);
    }
}

void WriteTags(const std::string& outputPath, const TrackInfo& info) {
    const AppSettings& s = Settings();
    WriteTags(outputPath, info, s.EnableID3 != 0, s.EnableID3V2 != 0);
}

}  // namespace velmora
