#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractItemView;
class QFrame;
class QPainter;
class QRect;
class QSize;
class QLabel;
class QListView;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class QStyleOptionViewItem;

namespace korva {

// A one-pixel line between sections, in the divider colour of the theme.
QFrame* makeDivider(QWidget* parent);

// Every label of the console is made here, as plain text: a text from the server or another
// operator ("<img src=file://...>Padaria") is shown as written, never rendered as HTML (which would
// load that file, or a network share's, on every console showing it).
QLabel* plainLabel(const QString& text, QWidget* parent);
QLabel* plainLabel(QWidget* parent);
// A tooltip shows rich text whenever it looks like HTML: every tooltip with data goes through
// here, escaped, its line breaks kept.
QString plainToolTip(const QString& text);
// A plain-text label in a font and a colour.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// The label's text colour, through its palette.
void setLabelColor(QLabel* label, const QColor& color);

// The frame of a labelled form field: the label above, styled and the buddy of `input`. Returns the
// field's layout with the label in it; the input comes next.
QVBoxLayout* labelledFieldLayout(QWidget* field, QLabel* label, QWidget* input);

// Fills a scrolling area with one column, at most `maxWidth` wide and centred; returns the column's
// layout (the column widget is its parent widget).
QVBoxLayout* scrollingColumn(QScrollArea* area, int maxWidth);

// `content` in the middle of a box (loading rings, "nothing here" texts). A wrapping label spans
// the whole width and centres its lines: an aligned one would be measured for the full width but
// drawn narrower, and cut.
QWidget* centred(QWidget* content, QWidget* parent);

// The look and behaviour every list of the console shares: transparent, frameless, smooth
// scrolling, one selected row, hover tracking, keyboard focus.
void prepareListView(QListView* view);
// The style sheet of a segmented control: a row of checkable buttons whose "segment" property is
// "first", "middle" or "last" (a lone "first" also sets "single" to "true").
QString segmentedControlStyle();
// A status chip: the label in font size 11 on `color` at 15 % opacity, rounded. The font, the size
// it needs, and its painting, shared by the lists and the widgets that show one.
QFont chipFont();
QSize chipSize(const QString& text);
void paintChip(QPainter& painter, const QRect& rect, const QString& text, const QColor& color);

// The keyboard's place in a list: a dashed ring inside the row (or card) that has the focus and is
// not selected; the same in every list.
void paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& shape, qreal radius);
bool hasFocusRing(const QStyleOptionViewItem& option);
void paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius);

// The "nothing here" text in the middle of an empty list (call after the list painted itself).
void paintEmptyText(QAbstractItemView* view, const QString& text);

} // namespace korva
