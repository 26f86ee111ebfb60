// How the lists look in the styles the program meets (Fusion on Linux, the
// Windows style on Windows): the selected rows read well, focused or not; a
// selection stays in sight when its list loses the focus; names wider than
// the list scroll sideways and show whole in a tooltip; tooltips read well.
// Colours are measured on what the list really paints (QWidget::grab).
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/colour_contrast.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

constexpr int kItemHeight = 12;  // the window's rows

// The styles of the two systems that this Qt has.
QStringList StylesAtHand() {
  QStringList styles;
  for (const QString& wanted : {QStringLiteral("Fusion"), QStringLiteral("windowsvista")}) {
    if (QStyleFactory::keys().contains(wanted, Qt::CaseInsensitive)) styles << wanted;
  }
  return styles;
}

// The application's style for one test case; the one before afterwards.
class StyleForTest {
 public:
  explicit StyleForTest(const QString& name) : before_(QApplication::style()->name()) {
    QApplication::setStyle(name);
  }
  ~StyleForTest() { QApplication::setStyle(before_); }

 private:
  QString before_;
};

struct Painted {
  QColor background;  // the colour that covers most of the area
  QColor text;        // the pixel that stands out most from it
  double contrast() const { return ContrastRatio(background, text); }
};

Painted Measure(const QImage& image, QRect area) {
  const QImage part = image.copy(area);
  Painted painted{MostCommonColour(part), MostCommonColour(part)};
  double best = 1;
  for (int y = 0; y < part.height(); ++y) {
    for (int x = 0; x < part.width(); ++x) {
      const QColor pixel = part.pixelColor(x, y);
      const double contrast = ContrastRatio(pixel, painted.background);
      if (contrast > best) {
        best = contrast;
        painted.text = pixel;
      }
    }
  }
  return painted;
}

// A list as the window makes them (white, in the row colour) beside an edit
// that can take the focus from it.
struct ListInWindow {
  explicit ListInWindow(QColor textColour, int width = 240) {
    auto* layout = new QVBoxLayout(&window);
    list = new ListBox(true, kItemHeight, &window);
    QPalette colours = list->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, textColour);
    list->setPalette(colours);
    list->setToolTip(QStringLiteral("削除するファイルを選択する"));
    list->setFixedSize(width, 120);
    edit = new QLineEdit(&window);
    layout->addWidget(list);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    active = QTest::qWaitForWindowActive(&window);
  }

  QRect RowRect(int row) const { return list->visualRect(list->model()->index(row, 0)); }

  // The row's area where the text stands, inside any border or focus frame.
  Painted Row(int row) const {
    const QImage image = list->viewport()->grab().toImage();
    const QRect rect = RowRect(row).intersected(list->viewport()->rect());
    const int textWidth = list->fontMetrics().horizontalAdvance(Q(list->Item(row)));
    return Measure(image, QRect(rect.left() + 2, rect.top() + 1,
                                std::min(textWidth, rect.width() - 3), rect.height() - 2));
  }

  QWidget window;
  ListBox* list = nullptr;
  QLineEdit* edit = nullptr;
  bool active = false;
};

QString Hex(QColor colour) { return colour.name(); }

class ListLookTest : public QObject {
  Q_OBJECT

 private slots:
  void selectedRowsReadWell_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("focused");
    for (const QString& style : StylesAtHand()) {
      for (auto [name, colour] :
           {std::pair{"window text", QColor(Qt::black)}, std::pair{"red", QColor(Qt::red)},
            std::pair{"blue", QColor(Qt::blue)}}) {
        for (bool focused : {true, false}) {
          QTest::addRow("%s, %s, %s", qPrintable(style), name, focused ? "focused" : "unfocused")
              << style << colour << focused;
        }
      }
    }
  }

  // As after ③: rows 0 to 2 selected, the caret on row 0; row 1 measured
  // (no caret frame on it), row 3 is not selected.
  void selectedRowsReadWell() {
    QFETCH(QString, style);
    QFETCH(QColor, colour);
    QFETCH(bool, focused);
    StyleForTest styleForTest(style);
    ListInWindow shown(colour);
    QVERIFY(shown.active);
    ListBox& list = *shown.list;
    list.SetItems({u"index.html", u"2013年度みらい研究室参加者名簿.xls", u"img_01.gif",
                   u"2013年度みらい研究室参加者名簿.xlsx"});
    list.selectionModel()->select(
        QItemSelection(list.model()->index(0, 0), list.model()->index(2, 0)),
        QItemSelectionModel::Select);
    (focused ? static_cast<QWidget*>(&list) : shown.edit)->setFocus();
    QCOMPARE(list.hasFocus(), focused);

    const Painted selected = shown.Row(1);
    const Painted unselected = shown.Row(3);
    const QString seen = QStringLiteral("selected text %1 on %2, unselected text %3 on %4")
                             .arg(Hex(selected.text), Hex(selected.background),
                                  Hex(unselected.text), Hex(unselected.background));
    QVERIFY2(selected.contrast() >= kReadableContrast, qPrintable(seen));
    // The Windows style's pale blue selection (#BEDEFD on white, 1.4:1) is
    // seen as one; its grey of an unfocused list (#F2F2F2, 1.1:1) is missed.
    // 1.3:1 lies between.
    QVERIFY2(ContrastRatio(selected.background, unselected.background) >= 1.3, qPrintable(seen));
    // An unselected row keeps the list's colour; a selected one its hue.
    QCOMPARE(Hex(unselected.text), Hex(colour));
    if (colour != QColor(Qt::black)) {
      const QColor text = selected.text.toHsv();
      QVERIFY2(text.saturation() > 128 && std::abs(text.hue() - colour.toHsv().hue()) <= 20,
               qPrintable(seen));
    }
  }

  void everyListOfTheWindow_data() {
    QTest::addColumn<QString>("style");
    for (const QString& style : StylesAtHand()) QTest::newRow(qPrintable(style)) << style;
  }

  // After ②, the search and ③, each list's first row selected while the
  // search text has the focus: ③'s list with all of its rows, as ④ finds it.
  void everyListOfTheWindow() {
    QFETCH(QString, style);
    StyleForTest styleForTest(style);
    TempFolder folder;
    folder.Write("index.html",
                 "<a href=\"about.html\">a</a><img src=\"gone.gif\"><a href=\"x.mw\">m</a>"
                 "<a href=\"style.css\">s</a>");
    folder.Write("about.html", "<p>members</p>");
    folder.Write("x.mw", "m");
    folder.Write("style.css", "c");
    folder.Write("2013年度みらい研究室参加者名簿.xls", "x");
    folder.Write("old.bak", "x");
    WindowOnFolder window(folder);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    form.Edit2->setText(QStringLiteral("members"));
    form.BitBtn7->click();
    form.BitBtn1->click();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit2->setFocus();

    for (ListBox* list : {static_cast<ListBox*>(form.FileListBox1), form.ListBox9, form.ListBox5,
                          form.ListBox7, form.ListBox6, form.ListBox8, form.ListBox4,
                          form.ListBox2, static_cast<ListBox*>(form.FileListBox3),
                          form.ListBox3}) {
      QVERIFY2(list->Count() > 0, qPrintable(list->objectName()));
      if (list != form.ListBox3) {
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect);
      }
      QVERIFY(list->Selected(0));
      QVERIFY(!list->hasFocus());
      const QImage image = list->viewport()->grab().toImage();
      const QRect row = list->visualRect(list->model()->index(0, 0));
      const QString text = list->model()->index(0, 0).data().toString();
      const int textWidth = std::min(list->fontMetrics().horizontalAdvance(text), row.width() - 3);
      const Painted selected =
          Measure(image, QRect(row.left() + 2, row.top() + 1, textWidth, row.height() - 2));
      // Below the last row: what an unselected row stands on.
      const QColor empty = MostCommonColour(image.copy(
          QRect(0, image.height() - 6, image.width(), 4)));
      const QString seen = QStringLiteral("%1: %2 on %3, the list %4")
                               .arg(list->objectName(), Hex(selected.text),
                                    Hex(selected.background), Hex(empty));
      QVERIFY2(selected.contrast() >= kReadableContrast, qPrintable(seen));
      QVERIFY2(ContrastRatio(selected.background, empty) >= 1.3, qPrintable(seen));
    }
  }

  void directoryListSelectionReadsWell_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("pointedAt");
    for (const QString& style : StylesAtHand()) {
      for (bool focused : {true, false}) {
        for (bool pointedAt : {false, true}) {
          QTest::addRow("%s, %s%s", qPrintable(style), focused ? "focused" : "unfocused",
                        pointedAt ? ", the mouse on it" : "")
              << style << focused << pointedAt;
        }
      }
    }
  }

  // The window's directory list on a folder with sub-folders: the current
  // folder's entry is selected. Its name reads well and its selection shows,
  // focused or not, with the mouse on it or away; every row keeps its folder
  // picture, indented by depth.
  void directoryListSelectionReadsWell() {
    QFETCH(QString, style);
    QFETCH(bool, focused);
    QFETCH(bool, pointedAt);
    StyleForTest styleForTest(style);
    TempFolder folder;
    folder.MakeFolder("images");
    folder.MakeFolder("2013年度みらい研究室");
    folder.Write("index.html", "<p>top</p>");
    WindowOnFolder window(folder);
    TForm1& form = *window.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    DirectoryListBox& list = *form.DirectoryListBox1;
    (focused ? static_cast<QWidget*>(&list) : form.Edit2)->setFocus();
    QCOMPARE(list.hasFocus(), focused);
    const int current = list.ItemIndex();
    QVERIFY(current >= 2);  // a temporary folder lies two folders down at least
    QCOMPARE(current + 3, list.Count());  // the two sub-folders follow it
    const QRect currentRow = list.visualRect(list.model()->index(current, 0));
    QTest::mouseMove(list.viewport(), pointedAt ? currentRow.center()
                                                : QPoint(currentRow.right(), list.viewport()->height() - 4));
    QVERIFY(list.viewport()->underMouse() || !pointedAt);

    QImage image = list.viewport()->grab().toImage();
    const QColor empty = MostCommonColour(image.copy(
        QRect(0, image.height() - 6, image.width(), 4)));
    struct Row {
      QRect rect;
      Painted name;
      int pictureLeft = -1;  // the first column of the folder picture
      int nameLeft = -1;     // the first column of the name's strokes
    };
    auto measure = [&](int index) {
      const QModelIndex item = list.model()->index(index, 0);
      Row row{list.visualRect(item), {}};
      // The folders down to the current one, then its sub-folders.
      const int depth = index <= current ? index : current + 1;
      const int indent = row.rect.left() + 8 * depth;
      const int nameLeft = indent + 22;  // right of a 16-pixel picture and its margin
      const int nameWidth = list.fontMetrics().horizontalAdvance(item.data().toString());
      const QRect name(nameLeft - 4, row.rect.top() + 1,
                       std::min(nameWidth + 4, row.rect.right() - nameLeft),
                       row.rect.height() - 2);
      row.name = Measure(image, name.adjusted(4, 0, 0, 0));
      // The first column from `left` on where `wanted` holds for a pixel.
      auto firstColumn = [&](int left, int right, auto wanted) {
        for (int x = left; x < right; ++x) {
          for (int y = name.top(); y <= name.bottom(); ++y) {
            if (wanted(image.pixelColor(x, y))) return x;
          }
        }
        return -1;
      };
      // The folder pictures are yellow and olive (tinted towards green when
      // selected), which neither the selection's blue nor the frames' greys
      // are.
      row.pictureLeft = firstColumn(indent, name.left(), [](QColor pixel) {
        const QColor hsv = pixel.toHsv();
        return hsv.saturation() > 100 && hsv.hue() >= 40 && hsv.hue() <= 100;
      });
      row.nameLeft = firstColumn(name.left(), name.right(), [&](QColor pixel) {
        return ContrastRatio(pixel, row.name.background) >= 2.0;
      });
      return row;
    };
    const Row selected = measure(current);
    const Row unselected = measure(current + 1);
    const QString seen = QStringLiteral("selected name %1 on %2, unselected %3 on %4, the list %5")
                             .arg(Hex(selected.name.text), Hex(selected.name.background),
                                  Hex(unselected.name.text), Hex(unselected.name.background),
                                  Hex(empty));
    QVERIFY2(selected.name.contrast() >= kReadableContrast, qPrintable(seen));
    QVERIFY2(unselected.name.contrast() >= kReadableContrast, qPrintable(seen));
    QVERIFY2(ContrastRatio(selected.name.background, empty) >= 1.3, qPrintable(seen));
    QVERIFY2(ContrastRatio(unselected.name.background, empty) < 1.1, qPrintable(seen));

    // Every row has its picture, and the rows one height; the open folders
    // above the current one step right by their depth.
    const Row top = measure(current - 2);
    const Row above = measure(current - 1);
    const Row last = measure(current + 2);
    for (const Row* row : {&top, &above, &selected, &unselected, &last}) {
      QVERIFY2(row->pictureLeft >= 0 && row->nameLeft > row->pictureLeft, qPrintable(seen));
      QCOMPARE(row->rect.height(), top.rect.height());
    }
    QCOMPARE(above.pictureLeft - top.pictureLeft, 8);
    QCOMPARE(last.pictureLeft, unselected.pictureLeft);
    QCOMPARE(last.nameLeft, unselected.nameLeft);
    // Selecting a row moves neither its picture nor its name.
    list.clearSelection();
    image = list.viewport()->grab().toImage();
    const Row deselected = measure(current);
    QCOMPARE(selected.pictureLeft, deselected.pictureLeft);
    QCOMPARE(selected.nameLeft, deselected.nameLeft);
  }

  void cutNamesShowWholeInATooltip_data() {
    QTest::addColumn<QString>("style");
    for (const QString& style : StylesAtHand()) QTest::newRow(qPrintable(style)) << style;
  }

  void cutNamesShowWholeInATooltip() {
    QFETCH(QString, style);
    StyleForTest styleForTest(style);
    ListInWindow shown(Qt::black, 120);
    QVERIFY(shown.active);
    ListBox& list = *shown.list;
    const QString cut = QStringLiteral("2013年度みらい研究室参加者名簿.xlsx");
    list.SetItems({ToText(cut), u"a.htm"});
    QVERIFY(list.fontMetrics().horizontalAdvance(cut) > list.viewport()->width());
    auto tooltipAt = [&](int row) {
      const QPoint at = shown.RowRect(row).topLeft() + QPoint(10, kItemHeight / 2);
      QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
      QApplication::sendEvent(list.viewport(), &event);
      return QToolTip::text();
    };
    QCOMPARE(tooltipAt(0), cut);
    // A name that shows whole: the list's own tooltip, not the name.
    QCOMPARE(tooltipAt(1), list.toolTip());
    // Scrolled to its end, the long name shows cut at the front.
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    QCOMPARE(tooltipAt(0), cut);
    QToolTip::hideText();
  }

  void longNamesScrollSideways_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("rows");
    for (const QString& style : StylesAtHand()) {
      QTest::addRow("%s, 3 rows", qPrintable(style)) << style << 3;
      QTest::addRow("%s, 100000 rows", qPrintable(style)) << style << 100000;
    }
  }

  // The widest name somewhere in the middle, among many almost as wide.
  void longNamesScrollSideways() {
    QFETCH(QString, style);
    QFETCH(int, rows);
    StyleForTest styleForTest(style);
    ListInWindow shown(Qt::black, 160);
    QVERIFY(shown.active);
    ListBox& list = *shown.list;
    std::vector<Text> names;
    for (int i = 0; i < rows; ++i) names.push_back(ToText(QStringLiteral("page_%1.htm").arg(i)));
    list.SetItems(names);
    QCoreApplication::processEvents();
    QVERIFY(!list.horizontalScrollBar()->isVisible());

    const QString widest = QStringLiteral("2013年度みらい研究室参加者名簿（確定版）.xlsx");
    names[static_cast<std::size_t>(rows / 2)] = ToText(widest);
    names[static_cast<std::size_t>(rows / 3)] = u"WWWWWWWWWWWWWWWWWWWWW.htm";
    list.SetItems(names);
    QCoreApplication::processEvents();
    QVERIFY(list.horizontalScrollBar()->isVisible());
    const int needed = 2 + list.fontMetrics().horizontalAdvance(widest);
    const int reach = list.horizontalScrollBar()->maximum() + list.viewport()->width();
    QVERIFY2(
        reach >= needed && reach <= needed + 12,
        qPrintable(QStringLiteral("scrolls to %1, the name ends at %2").arg(reach).arg(needed)));
  }

  void tooltipsReadWell_data() {
    QTest::addColumn<QString>("style");
    for (const QString& style : StylesAtHand()) QTest::newRow(qPrintable(style)) << style;
  }

  void tooltipsReadWell() {
    QFETCH(QString, style);
    StyleForTest styleForTest(style);
    ListInWindow shown(Qt::black);
    QVERIFY(shown.active);
    QToolTip::showText(shown.list->mapToGlobal(QPoint(10, 10)),
                       QStringLiteral("HTMLからのリンク切れを削除します"), shown.list);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
    }
    QVERIFY(tip);
    const QImage image = tip->grab().toImage();
    const Painted painted = Measure(image, image.rect().adjusted(2, 2, -2, -2));
    QVERIFY2(painted.contrast() >= kReadableContrast,
             qPrintable(Hex(painted.text) + " on " + Hex(painted.background)));
    QToolTip::hideText();
  }

  void contrastRatios_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("equal") << QColor(0x30, 0x8c, 0xc6) << QColor(0x30, 0x8c, 0xc6) << 1.0;
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    QTest::newRow("white on #308cc6") << QColor(Qt::white) << QColor(0x30, 0x8c, 0xc6) << 3.69;
  }

  void contrastRatios() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(ContrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(ContrastRatio(a, b))));
    QVERIFY2(std::abs(ContrastRatio(b, a) - ratio) < 0.01, "either way round");
  }
};

RegisterWindowTest<ListLookTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "list_look_test.moc"
