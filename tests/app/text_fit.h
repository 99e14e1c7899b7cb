// How much room each text of a window needs and how much its widget gives
// it, in pixels, as the current style (style sheet included) lays it out.
#pragma once

#include <QString>

#include <vector>

class QWidget;

struct TextRoom {
    enum class Kind {
        Label,      // QLabel: sizeHint against width
        Button,     // QPushButton caption against the style's contents rect
        GroupTitle, // QGroupBox title: the style's label rect against the box
        PortItem,   // each item of an editable combo box against its edit field
        EditText,   // a line edit's text against its text area; an edit scrolls
    };
    Kind kind;
    QString widget; // object name
    QString text;
    int needed;
    int available;
    int pixelSize; // of the font the widget draws with

    bool Cut() const { return needed > available; }
};

const char* KindName(TextRoom::Kind kind);

// Every text of every widget under `window` that is shown (hidden widgets
// and empty texts are left out), in the order of the widget tree.
std::vector<TextRoom> MeasureTexts(const QWidget& window);
