// A lookup box: a combo box that lists one field of a list query and keeps
// the query's current row in step with the entry shown.
//
// The box is not bound to any data field. Its entries are the values of the
// list field in every row of the list query, in the query's order; they are
// read again whenever the box needs them (its text is set, its list is
// dropped down, an entry is typed), so the box follows the query without
// being told. The field is both key and display field; typed text that
// matches no entry chooses nothing.
//
// - setDisplayText(text): when text differs from the shown text, the first
//   row from the top whose field equals text (ignoring case) becomes the
//   query's current row, the text is shown and OnChange runs. An equal text
//   does nothing. An error raised by OnChange leaves setDisplayText to its
//   caller.
// - Choosing an entry (from the list or by typing it and leaving the box):
//   the first row whose field equals the entry (ignoring case) becomes
//   current and OnChange runs; an error it raises goes to the general error
//   display.
// - OnKeyPress(key) runs for every key before the box handles it; the
//   handler may swallow the key by setting it to 0 (as Enter is swallowed to
//   move the focus on).
// - The drop-down list opens wide enough to show every entry whole, however
//   narrow the box.
#pragma once

#include <QComboBox>
#include <functional>

class TADOQuery;

class LookupBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupBox(QWidget* parent = nullptr);

    void setListSource(TADOQuery* query, const QString& field);
    TADOQuery* listSource() const { return query_; }
    QString listField() const { return field_; }

    QString displayText() const { return currentText(); }
    void setDisplayText(const QString& text);

    // Reads the entries from the list query again (the query's cursor is left
    // where it was).
    void refreshEntries();

    void showPopup() override;

    std::function<void()> OnChange;
    std::function<void(QChar& key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void choose(const QString& entry);
    // Shows `text` with the list's current entry on the first entry equal to
    // it (ignoring case), or on none, so the arrow keys step from there.
    void showEntry(const QString& text);
    bool locate(const QString& text);

    TADOQuery* query_ = nullptr;
    QString field_;
    bool updating_ = false;
};
