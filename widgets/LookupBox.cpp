#include "widgets/LookupBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include "platform/ui/GeneralError.h"
#include "platform/data/TADOQuery.h"

LookupBox::LookupBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) { choose(itemText(index)); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!updating_ && lineEdit()->isModified()) {
            lineEdit()->setModified(false);
            choose(lineEdit()->text());
        }
    });
}

void LookupBox::setListSource(TADOQuery* query, const QString& field) {
    query_ = query;
    field_ = field;
}

void LookupBox::refreshEntries() {
    QStringList entries;
    if (query_ && query_->Active() && !query_->IsEmpty()) {
        const TBookmark here = query_->GetBookmark();
        for (query_->First(); !query_->Eof(); query_->Next()) {
            entries << query_->FieldByName(field_)->AsString();
        }
        query_->GotoBookmark(here);
    }
    const QString shown = currentText();
    updating_ = true;
    clear();
    addItems(entries);
    updating_ = false;
    showEntry(shown);
}

void LookupBox::showEntry(const QString& text) {
    updating_ = true;
    setCurrentIndex(findText(text, Qt::MatchFixedString));
    setEditText(text);
    updating_ = false;
}

bool LookupBox::locate(const QString& text) {
    if (!query_ || !query_->Active()) return false;
    return query_->Locate(field_, text, loCaseInsensitive);
}

void LookupBox::setDisplayText(const QString& text) {
    if (text == currentText()) return;
    refreshEntries();
    locate(text);
    showEntry(text);
    updating_ = true;
    lineEdit()->setModified(false);
    lineEdit()->setCursorPosition(0);  // show the start of a long name
    updating_ = false;
    if (OnChange) OnChange();
}

void LookupBox::choose(const QString& entry) {
    if (updating_) return;
    kavro::ui::runHandler([&] {
        if (!locate(entry)) return;  // text that is no entry of the list chooses nothing
        if (OnChange) OnChange();
    });
}

void LookupBox::showPopup() {
    refreshEntries();
    // The list opens at least as wide as its widest entry (the box itself may
    // be narrower), with room for the scroll bar when the entries scroll.
    QAbstractItemView* list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems()) width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
    QComboBox::showPopup();
}

void LookupBox::focusInEvent(QFocusEvent* event) {
    refreshEntries();
    QComboBox::focusInEvent(event);
}

void LookupBox::keyPressEvent(QKeyEvent* event) {
    QChar key = event->text().isEmpty() ? QChar() : event->text().at(0);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = QChar(13);
    if (!key.isNull() && OnKeyPress) {
        kavro::ui::runHandler([&] { OnKeyPress(key); });
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}
