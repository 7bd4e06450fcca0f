// karu3pal: a palette of colours and fonts to drag onto windows; a colour sets the background
// (with Ctrl held the foreground), a font name in PM's form sets the font.
#include <QApplication>
#include <QColorDialog>
#include <QDrag>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dos.h"
#include "shell/gnuopts.h"

// The standard colours of the default colour table, and a colour of the user's choice.
static const QRgb standard_colours[] = {
    0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
    0xCCCCCC, 0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000,
};

static const char* const font_names[] = {
    "8.Helv",     "10.Helv",    "12.Helv",
    "14.Helv",    "9.WarpSans", "10.System Proportional",
    "8.Courier",  "10.Courier", "10.System VIO",
    "10.Tms Rmn", "12.Tms Rmn", "5.System VIO",
};

// Both forms, so every target understands it: application/x-color and "#RRGGBB" text.
static QMimeData* colour_data(QColor c)
{
    auto* md = new QMimeData;
    md->setColorData(c);
    md->setText(c.name(QColor::HexRgb).toUpper());
    return md;
}

class Swatch : public QWidget {
  public:
    explicit Swatch(QColor c, QWidget* parent = nullptr) : QWidget(parent), colour(c)
    {
        setFixedSize(28, 28);
        setToolTip(c.name(QColor::HexRgb).toUpper());
    }
    QColor colour;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect().adjusted(1, 1, -1, -1), colour);
        p.setPen(Qt::gray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override { start = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton)) return;
        if ((e->position().toPoint() - start).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(colour_data(colour));
        QPixmap pm(16, 16);
        pm.fill(colour);
        drag->setPixmap(pm);
        drag->exec(Qt::CopyAction);
    }

  private:
    QPoint start;
};

// Font names drag as their text.
class FontList : public QListWidget {
  public:
    explicit FontList(QWidget* parent = nullptr) : QListWidget(parent)
    {
        for (const char* n : font_names)
            addItem(QString::fromLatin1(n));
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

  protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        auto* md = new QMimeData;
        if (!items.isEmpty()) md->setText(items.first()->text());
        return md;
    }
};

// The palette's texts, German first, as DosQueryLanguage numbers the languages.
enum { DRAG_COLOUR, CHOOSE, CHOOSE_TITLE, DRAG_FONT };
static const char* const texts[][LANGUAGE_COUNT] = {
    {"Farbe ziehen (mit Strg: Vordergrund):", "Drag a colour (with Ctrl: foreground):"},
    {"Farbe wählen ...", "Choose a colour ..."},
    {"Farbe wählen", "Choose a colour"},
    {"Schrift ziehen:", "Drag a font:"},
};

static QString text(int id)
{
    return QString::fromUtf8(texts[id][DosQueryLanguage()]);
}

int main(int argc, char** argv)
{
    int rc;
    if (gnu_options(GNU_KARU3PAL, argc, argv, &rc)) return rc;  // before Qt wants a display
    QApplication app(argc, argv);
    QApplication::setApplicationName("karu3pal");
    QApplication::setDesktopFileName("karu3pal");  // Wayland's app id: the menu entry
    // The colour dialog is Qt's: in German through Qt's own translations.
    QTranslator qt_texts;
    if (DosQueryLanguage() == LANGUAGE_GERMAN &&
        qt_texts.load(QLocale(QLocale::German), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
    QWidget win;
    win.setWindowTitle("KARU3 Palette");
    auto* layout = new QVBoxLayout(&win);
    layout->addWidget(new QLabel(text(DRAG_COLOUR)));
    auto* grid = new QGridLayout;
    int i = 0;
    for (QRgb c : standard_colours) {
        grid->addWidget(new Swatch(QColor(c)), i / 8, i % 8);
        i++;
    }
    layout->addLayout(grid);
    auto* picked = new Swatch(QColor(0xE2, 0x98, 0x85));
    auto* choose = new QPushButton(text(CHOOSE));
    QObject::connect(choose, &QPushButton::clicked, [&win, picked] {
        QColor c = QColorDialog::getColor(picked->colour, &win, text(CHOOSE_TITLE));
        if (!c.isValid()) return;
        picked->colour = c;
        picked->setToolTip(c.name(QColor::HexRgb).toUpper());
        picked->update();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(picked);
    row->addWidget(choose);
    layout->addLayout(row);
    layout->addWidget(new QLabel(text(DRAG_FONT)));
    layout->addWidget(new FontList);
    win.show();
    return app.exec();
}
