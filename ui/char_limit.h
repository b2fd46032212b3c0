#pragma once
// Edit boxes that take no more than a number of characters. Texts are UTF-8 here, so the
// limit counts characters (code points), never bytes or UTF-16 halves, and a character is
// never cut in two. What the user adds in one go (a key, a paste, a drop) is cut from its
// end to what still fits, so a long paste fills the box instead of being refused whole.
// A text the program puts into a box is not cut: a longer stored text stays until the user
// shortens it, and the user cannot make it longer.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <algorithm>
#include <memory>

namespace velmora::ui {

inline int CharacterCount(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// Removes characters of `text` in front of `cursor` (then from the end, should those not be
// enough) until it holds `allowed` characters; `cursor` follows.
inline void CutInFrontOf(QString& text, int& cursor, int allowed) {
    int excess = CharacterCount(text) - allowed;
    auto characterStart = [&text](int end) {
        return end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? end - 2 : end - 1;
    };
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    int first = cursor;
    for (; excess > 0 && first > 0; --excess) first = characterStart(first);
    text.remove(first, cursor - first);
    cursor = first;
    int end = static_cast<int>(text.size());
    for (; excess > 0 && end > cursor; --excess) end = characterStart(end);
    text.truncate(end);
}

class CharacterLimit : public QValidator {
public:
    CharacterLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit), edit_(edit), last_(edit->text()) {}
    State validate(QString& text, int& cursor) const override {
        // A line edit counts a change as the user's (modified) before it asks; text set by
        // the program is not.
        const int allowed = std::max(limit_, CharacterCount(last_));
        if (edit_->isModified() && CharacterCount(text) > allowed) {
            CutInFrontOf(text, cursor, allowed);
            // Nothing of the change fits: refused as it stands, the box's undo steps stay.
            if (text == last_) return Invalid;
        }
        last_ = text;
        return Acceptable;
    }

private:
    int limit_;
    QLineEdit* edit_;
    mutable QString last_;
};

inline void LimitCharacters(QLineEdit* edit, int limit) { edit->setValidator(new CharacterLimit(limit, edit)); }
// The box must be editable already.
inline void LimitCharacters(QComboBox* box, int limit) { LimitCharacters(box->lineEdit(), limit); }

// A several-line box has no validator: a change that goes over the limit is cut back to
// what fits. Call it after the box is filled; later texts of the program count as typed.
inline void LimitCharacters(QPlainTextEdit* edit, int limit) {
    auto last = std::make_shared<int>(CharacterCount(edit->toPlainText()));
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, last] {
        QString text = edit->toPlainText();
        const int allowed = std::max(limit, *last);
        if (CharacterCount(text) > allowed) {
            // The document counts positions as its plain text does (a line break is one).
            QTextCursor cursor = edit->textCursor();
            const int before = cursor.position();
            int end = before;
            QString cut = text;
            CutInFrontOf(cut, end, allowed);
            const QSignalBlocker block(edit);
            cursor.beginEditBlock();
            cursor.setPosition(end);
            cursor.setPosition(before, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            const int length = static_cast<int>(text.size()) - (before - end);
            if (length > cut.size()) {
                cursor.setPosition(static_cast<int>(cut.size()));
                cursor.setPosition(length, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            cursor.endEditBlock();
            cursor.setPosition(end);
            edit->setTextCursor(cursor);
        }
        *last = CharacterCount(edit->toPlainText());
    });
}

}  // namespace velmora::ui
