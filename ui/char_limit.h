#pragma once
// Edit boxes that refuse typing beyond a number of characters. Texts are UTF-8 here, so the
// limit counts characters (code points), never bytes or UTF-16 halves, and a character is
// never cut in two.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <memory>

namespace velmora::ui {

class CharacterLimit : public QValidator {
public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& text, int&) const override {
        return CharacterCount(text) <= limit_ ? Acceptable : Invalid;
    }
    static int CharacterCount(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

private:
    int limit_;
};

inline void LimitCharacters(QLineEdit* edit, int limit) { edit->setValidator(new CharacterLimit(limit, edit)); }
inline void LimitCharacters(QComboBox* box, int limit) { box->setValidator(new CharacterLimit(limit, box)); }

// A several-line box has no validator: a change that goes over the limit is taken back.
// Call it after the box is filled; a longer stored text stays until the user shortens it.
inline void LimitCharacters(QPlainTextEdit* edit, int limit) {
    auto last = std::make_shared<QString>(edit->toPlainText());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, last] {
        const QString text = edit->toPlainText();
        const int count = CharacterLimit::CharacterCount(text);
        if (count <= limit || count <= CharacterLimit::CharacterCount(*last)) {
            *last = text;
            return;
        }
        const QSignalBlocker block(edit);
        edit->setPlainText(*last);
        edit->moveCursor(QTextCursor::End);
    });
}

}  // namespace velmora::ui
