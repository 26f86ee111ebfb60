// Form1 on real temporary folders: its start, its layout, the link check,
// the search and the four mask buttons.
#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include "app/window_tests.h"
#include "test_support/special_files.h"

namespace hlc::testing {
namespace {

// A small site: two pages that link each other, pictures, a missing target,
// and files that nothing links.
void WriteSite(const TempFolder& site) {
  // The declared charset and the Japanese word matter: this page is the one listed as "UTF-8", and
  // the search test looks for 検索語. The background attribute stands first in the text, yet bg.jpg
  // is expected last in the link list, so the order of the tags here is part of the test data.
  site.Write("index.htm",
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
             "charset=UTF-8\"></head>\n"
             "<body background=\"bg.jpg\"><a href=\"about.html\">About</a>\n"
             "<img src=\"logo.gif\"><img src=\"gone.gif\"><a href=\"data.mwx\">data</a>\n"
             "検索語</body></html>\n");
  // No charset is declared, so the check files this page as "UTF以外". It names gone.gif as
  // index.htm does, which gives the same missing target from two pages.
  site.Write("about.html", "<a href=\"index.htm\">back</a> <img src=\"gone.gif\">\n");
  // index.htm links the first three names and no page links the last three. The mask button tests
  // depend on this split.
  for (const char* name : {"logo.gif", "bg.jpg", "data.mwx", "unused.png", "old.bak", "notes.txt"}) {
    site.Write(name, "x");
  }
  // The dot file would fit the page mask by its ending but is expected in no list, and neither is
  // the folder "sub". The exact row comparisons in startState fail if either shows up.
  site.Write(".hidden.htm", "hidden");
  site.MakeFolder("sub");
}

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot with the same name, which then runs once per row. The tests build their own
// folder and window, so no list contents carry over from one to the next.
class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    TempFolder site;
    WriteSite(site);
    // The window is declared after the folder and so is destroyed before it, while the files it
    // was opened on are still there. Keep this order in new tests.
    WindowOnFolder window(site);
    TForm1& form = *window.form;

    QCOMPARE(Q(form.TargetFolder), Q(site.text()));
    QCOMPARE(Q(form.DirectoryListBox1->Directory()), Q(site.text()));
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"about.html", "index.htm"}));
    // Both pages start selected, which is why the later tests can press BitBtn5 without choosing a
    // page first.
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0, 1}));
    // The question mark may also stand for no character: index.htm has nothing after "htm" and is
    // still listed beside about.html.
    QCOMPARE(Q(form.FileListBox1->Mask()), QString("*.htm?"));
    QCOMPARE(Rows(*form.FileListBox3),
             QStringList({"about.html", "bg.jpg", "data.mwx", "index.htm", "logo.gif",
                          "notes.txt", "old.bak", "unused.png"}));
    QCOMPARE(Q(form.FileListBox3->Mask()), QString("*.*"));
    QCOMPARE(form.FileListBox3->ItemIndex(), -1);
    for (ListBox* list : {form.ListBox1, form.ListBox2, form.ListBox3, form.ListBox4,
                          form.ListBox5, form.ListBox6, form.ListBox7, form.ListBox8,
                          form.ListBox9}) {
      QCOMPARE(list->Count(), 0);
    }
    QCOMPARE(form.Edit2->text(), QString());
    QCOMPARE(form.Edit3->text(), QString("*.bmp;*.gif;*.png;*.jpg;*.jpeg;*.avi;*.pm*;*.wav;*.mid"));
    QCOMPARE(form.Edit4->text(), QString("*.mw*"));
    QCOMPARE(form.Edit1->text(), QString("*.bak;*.ht_;*.htm_;*.$*"));
    QCOMPARE(CurrentFolder(), Q(site.text()));
    QVERIFY(window.errors.messages.isEmpty());

    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, so the window is activated and waited for before the focus is compared.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.FileListBox3);
  }

  void startedInAFolderWithoutPages() {
    TempFolder site;
    site.Write("a.txt", "x");
    WindowOnFolder window(site);
    QCOMPARE(window.form->FileListBox1->Count(), 0);
    QCOMPARE(Q(window.form->TargetFolder), Q(site.text()));
    // With no page to read, the link check has to end with an empty list and no error.
    window.form->BitBtn5->click();
    QCOMPARE(window.form->ListBox9->Count(), 0);
    QVERIFY(window.errors.messages.isEmpty());
  }

  void windowSettings() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("HTMLリンクのチェック"));
    // The client area below the menu bar has the layout's size.
    QCOMPARE(form.View()->size(), QSize(1483, 777));
    // The view starts right under the menu bar, so the coordinates in layout_data count from the
    // view's corner and not from the window's. The window is taller than the design by exactly the
    // menu's height.
    QCOMPARE(form.View()->pos(), QPoint(0, form.MainMenu1->height()));
    QCOMPARE(form.size(), QSize(1483, 777 + form.MainMenu1->height()));
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));
    // value(0) yields an invalid size when the icon has no picture at all, so that case fails the
    // comparison and does not index an empty list.
    QCOMPARE(form.SpeedButton1->icon().availableSizes().value(0), QSize(32, 32));
    QCOMPARE(form.SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form.SpeedButton1->focusPolicy(), Qt::NoFocus);

    QCOMPARE(form.font().pixelSize(), 12);
    const QStringList families = form.font().families();
    QCOMPARE(families.value(0), QString("ＭＳ Ｐゴシック"));
    QCOMPARE(families.back(), QString("IPAPGothic"));
    // The first family of the list that the system has is the one drawn.
    const QStringList present = QFontDatabase::families();
    // The lookup follows the order of the requested list, not that of the installed fonts. QVERIFY
    // leaves the test on failure, so the iterator is not dereferenced below when none of the
    // families is installed.
    auto firstPresent = std::find_if(families.begin(), families.end(),
                                     [&](const QString& family) { return present.contains(family); });
    QVERIFY(firstPresent != families.end());
    // QFontInfo tells which font is really used, whereas QFont would only repeat what was asked
    // for.
    QCOMPARE(QFontInfo(form.ListBox3->font()).family(), *firstPresent);

    // ListBox1 stays out of sight and out of the Tab order, but the link check fills it and the
    // tests read the found targets from it.
    QVERIFY(!form.ListBox1->isVisible());
    QCOMPARE(form.ListBox1->focusPolicy(), Qt::NoFocus);
    for (ListBox* list : {form.ListBox2, form.ListBox3, form.ListBox4, form.ListBox5,
                          form.ListBox6, form.ListBox7, form.ListBox8, form.ListBox9}) {
      QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
      QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));
    }
    QCOMPARE(form.FileListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.FileListBox3->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(form.ListBox8->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(form.ListBox4->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(form.ListBox2->palette().color(QPalette::Text), QColor(255, 0, 0));
  }

  // Scaled screens show the 16-colour pictures enlarged pixel by pixel: no
  // colour that the picture does not have, no blur.
  void picturesStaySharpOnScaledScreens_data() {
    QTest::addColumn<qreal>("ratio");
    // The fractional ratios are the demanding ones: one picture pixel does not cover a whole
    // number of screen pixels there, and a smoothing scaler would mix neighbouring colours.
    for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
      QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
    }
  }

  void picturesStaySharpOnScaledScreens() {
    QFETCH(qreal, ratio);
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // The first row of the folder list carries the open folder picture as its decoration, so the
    // icon is taken from the model and not from a widget property.
    const QIcon folder = form.DirectoryListBox1->model()
                             ->index(0, 0)
                             .data(Qt::DecorationRole)
                             .value<QIcon>();
    const struct {
      QIcon icon;
      const char* picture;
    } shown[] = {{form.SpeedButton1->icon(), ":/icons/delete_files.xpm"},
                 {form.windowIcon(), ":/icons/window_icon.xpm"},
                 {folder, ":/icons/folder_open.xpm"}};
    for (const auto& [icon, path] : shown) {
      // Both images are brought to ARGB32 so that their pixels compare as plain values, alpha
      // included. A blended pixel then shows up as a value missing from the colour set.
      const QImage picture = QImage(QString::fromUtf8(path)).convertToFormat(QImage::Format_ARGB32);
      QSet<QRgb> colours;
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) colours << picture.pixel(x, y);
      }
      // The requested size is in logical pixels and the ratio multiplies it: a 32 by 32 picture at
      // 1.25 has to come out as 40 by 40.
      const QImage drawn =
          icon.pixmap(picture.size(), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
      QCOMPARE(drawn.size(), picture.size() * ratio);
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
          QVERIFY2(colours.contains(drawn.pixel(x, y)),
                   qPrintable(QStringLiteral("%1 at %2,%3").arg(path).arg(x).arg(y)));
          // At ratio 2 each picture pixel becomes a block of two by two, so the place can be
          // checked too: drawn pixels (4, 6) and (5, 7) both come from picture pixel (2, 3).
          // Integer division gives that mapping.
          if (ratio == 2.0) QCOMPARE(drawn.pixel(x, y), picture.pixel(x / 2, y / 2));
        }
      }
    }
  }

  void itemsAreTwelvePixelsHigh() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    // The test looks at row 1, so each list needs two rows or more. ListBox5 is empty until a link
    // check and is filled by hand.
    window.form->ListBox5->SetItems({u"a", u"b"});
    // The element type is spelled out because the lists are of different classes, and a plain
    // braced list would not settle on their common base.
    for (QListView* list : std::initializer_list<QListView*>{
             window.form->FileListBox1, window.form->FileListBox3, window.form->ListBox5}) {
      QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 12);
      QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(),
               list->visualRect(list->model()->index(0, 0)).top() + 12);
    }
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // A null text means that the text is not checked, while "" means that it must be empty. Edit2
    // has "" and is compared; Edit1, Edit3 and Edit4 have null here because startState compares
    // their contents.
    struct Row {
      const char* name;
      QRect bounds;
      const char* text;
      const char* hint;
    };
    const Row rows[] = {
        {"BitBtn6", {8, 2, 472, 40}, "①フォルダを開く", ""},
        {"DriveComboBox1", {8, 48, 472, 18}, nullptr, ""},
        {"DirectoryListBox1", {8, 72, 472, 536}, nullptr, ""},
        {"FileListBox1", {8, 632, 249, 137}, nullptr, "調査するファイルを選択する"},
        {"ListBox9", {263, 632, 217, 137}, nullptr, "リンク先ファイル名"},
        {"BitBtn5", {486, 2, 280, 40}, "②リンク調査", ""},
        {"ListBox5", {486, 72, 280, 113}, nullptr, "リンクされたHTMLファイル"},
        {"ListBox7", {486, 209, 280, 169}, nullptr, "リンクされたMW*ファイル"},
        {"ListBox6", {486, 404, 280, 365}, nullptr, "リンクされたその他のファイル"},
        {"ListBox1", {526, 549, 195, 112}, nullptr, "リンク先ファイル名"},
        {"BitBtn1", {772, 2, 273, 40}, "③全部の中の不用ファイル", ""},
        {"BitBtn7", {772, 51, 272, 40}, "HTMLの文字列検索", ""},
        {"Edit2", {772, 97, 272, 20}, "", ""},
        {"ListBox8", {772, 141, 272, 174}, nullptr, "不在ファイルをリンクしたHTMLファイル"},
        {"ListBox4", {772, 339, 272, 152}, nullptr, "不在ファイルをリンクしたHTMLファイル"},
        {"ListBox2", {772, 515, 272, 255}, nullptr, "リンク先に無いファイル"},
        {"BitBtn2", {1045, 2, 135, 20}, "動画・画像の不用ファイル", ""},
        {"Edit3", {1185, 3, 290, 20}, nullptr, ""},
        {"BitBtn3", {1045, 24, 135, 20}, "ＭＷ*の不用ファイル", ""},
        {"Edit4", {1185, 23, 290, 20}, nullptr, ""},
        {"BitBtn4", {1045, 45, 135, 20}, "一時ファイル", ""},
        {"Edit1", {1185, 43, 290, 20}, nullptr, ""},
        {"FileListBox3", {1050, 86, 200, 683}, nullptr, "対象とするフォルダにあるファイル"},
        {"ListBox3", {1256, 87, 219, 625}, nullptr, "削除するファイルを選択する"},
        {"SpeedButton1", {1256, 718, 219, 52}, "④選択したファイルを削除",
         "HTMLからのリンク切れを削除します"},
    };
    for (const Row& row : rows) {
      // The null pointer is turned into a null QString on purpose: fromUtf8("") gives an empty
      // string that is not null, and layout() tells the two cases apart with isNull().
      QTest::newRow(row.name) << QString(row.name) << row.bounds
                              << (row.text ? QString::fromUtf8(row.text) : QString())
                              << QString::fromUtf8(row.hint);
    }
    struct LabelRow {
      const char* name;
      QPoint at;
      const char* caption;
    };
    const LabelRow labels[] = {
        {"Label9", {103, 614}, "リンク元"},
        {"Label10", {343, 614}, "文字コード"},
        {"Label3", {574, 54}, "ＨＴＭＬへのリンク"},
        {"Label7", {581, 191}, "ＭＷ*へのリンク"},
        {"Label6", {580, 384}, "その他のリンク"},
        {"Label1", {830, 123}, "文字列のあったHTMLファイル"},
        {"Label8", {832, 321}, "不在ファイルを指定しているHTML"},
        {"Label4", {884, 497}, "不在ファイル"},
        {"Label2", {1118, 69}, "調査対象ファイル"},
        {"Label5", {1285, 69}, "調査対象の中の不用ファイル"},
    };
    for (const LabelRow& label : labels) {
      // A label is as wide as its text; only its place and height are fixed.
      QTest::newRow(label.name) << QString(label.name) << QRect(label.at, QSize(-1, 12))
                                << QString::fromUtf8(label.caption) << QString();
    }
  }

  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    TempFolder site;
    WindowOnFolder window(site);
    auto* control = window.form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->window(), window.form.get());
    // geometry() is relative to the parent, so the numbers in the table hold only while each
    // control is a direct child of the client widget.
    QCOMPARE(control->parentWidget(), window.form->View()->Client());
    if (bounds.width() < 0) {
      QCOMPARE(control->pos(), bounds.topLeft());
      QCOMPARE(control->height(), 12);
      // The label may be wider than its text but not narrower, or the caption would be cut.
      QVERIFY(control->width() >= control->sizeHint().width());
    } else {
      QCOMPARE(control->geometry(), bounds);
    }
    QCOMPARE(control->toolTip(), hint);
    // The text is read through Qt's property system, which lets one line serve buttons, labels and
    // edit fields without casts.
    if (!text.isNull()) QCOMPARE(control->property("text").toString(), text);
  }

  void tabOrder() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // These are the 25 controls of the layout table without ListBox1, which is hidden, and
    // SpeedButton1, which takes no focus.
    const QList<QWidget*> expected = {
        form.FileListBox3, form.BitBtn1,  form.BitBtn2,  form.Edit3,          form.BitBtn3,
        form.Edit4,        form.ListBox2, form.ListBox3, form.ListBox4,       form.BitBtn4,
        form.Edit1,        form.ListBox5, form.ListBox6, form.ListBox7,       form.BitBtn5,
        form.BitBtn6,      form.DirectoryListBox1,       form.FileListBox1,   form.DriveComboBox1,
        form.ListBox8,     form.BitBtn7,  form.Edit2,    form.ListBox9};
    // Qt's focus chain is a ring that also holds labels, hidden widgets and inner parts of
    // controls. The inner loop steps over what Tab would not stop at or what is no direct child of
    // the client widget, and the outer loop ends back at FileListBox3. The limit of 100 stops the
    // outer loop if the start is not met again.
    QList<QWidget*> chain;
    QWidget* control = form.FileListBox3;
    do {
      chain << control;
      do {
        control = control->nextInFocusChain();
      } while (control != form.FileListBox3 &&
               !(control->isVisible() && control->isEnabled() &&
                 (control->focusPolicy() & Qt::TabFocus) &&
                 control->parentWidget() == form.View()->Client()));
    } while (control != form.FileListBox3 && chain.size() < 100);
    QCOMPARE(chain, expected);
  }

  void maximizeMovesControlsByTheAnchorsRule() {
    TempFolder site;
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.setWindowState(Qt::WindowMaximized);
    // The window system applies the new state in its own time, so the size is polled. Reading
    // width and height before the change would test the design size against itself.
    QTRY_VERIFY(form.View()->size() != QSize(1483, 777));
    const int width = form.View()->width();
    const int height = form.View()->height();
    // A low screen may leave the view smaller than the design, so growth is demanded only on a
    // tall one. The placement formulas below must hold in both cases.
    if (form.screen()->availableGeometry().height() > 900) {
      QVERIFY(width > 1483 && height > 777);
    }

    // The control keeps its size and top, and its centre keeps its share of the view's width.
    // BitBtn5 has its centre at 486 + 140 = 626; in a view 1920 wide that moves to about 810.47,
    // so its left edge becomes 670. Doubles are needed because an odd width such as 219 puts the
    // centre on a half pixel.
    auto centred = [&](QRect design) {
      double centre = design.left() + design.width() / 2.0;
      design.moveLeft(static_cast<int>(std::lround(centre * width / 1483 - design.width() / 2.0)));
      return design;
    };
    QCOMPARE(form.BitBtn6->geometry(), QRect(8, 2, 472, 40));
    QCOMPARE(form.DirectoryListBox1->geometry(), QRect(8, 72, 472, 536));
    QCOMPARE(form.ListBox9->geometry(), QRect(263, 632, 217, 137));
    QCOMPARE(form.Label9->pos(), QPoint(103, 614));
    // Only this list follows the height, with its top fixed. A view 1000 high gives 137 + 223 =
    // 360; one 600 high would give -40, which is held at 0.
    QCOMPARE(form.FileListBox1->geometry(),
             QRect(8, 632, 249, std::max(0, 137 + height - 777)));
    QCOMPARE(form.BitBtn5->geometry(), centred({486, 2, 280, 40}));
    QCOMPARE(form.ListBox2->geometry(), centred({772, 515, 272, 255}));
    QCOMPARE(form.SpeedButton1->geometry(), centred({1256, 718, 219, 52}));
    QCOMPARE(form.Label5->geometry(), centred(QRect(1285, 69, form.Label5->width(), 12)));

    form.setWindowState(Qt::WindowNoState);
    // Going back must give the exact design numbers, so the rounding done for the maximized width
    // may not build up in the controls' positions.
    QTRY_COMPARE(form.View()->size(), QSize(1483, 777));
    QCOMPARE(form.BitBtn5->geometry(), QRect(486, 2, 280, 40));
    QCOMPARE(form.FileListBox1->geometry(), QRect(8, 632, 249, 137));
  }

  void sizeCannotBeDragged() {
    TempFolder site;
    WindowOnFolder window(site);
    // The request is smaller than the design in both directions, and the window has to return to
    // its fixed size. The return may come later, so it is polled.
    window.form->resize(1000, 500);
    QTRY_COMPARE(window.form->View()->size(), QSize(1483, 777));
    QCOMPARE(window.form->size(), window.form->WindowSizeFor(QSize(1483, 777)));
    QCOMPARE(window.form->ListBox2->geometry(), QRect(772, 515, 272, 255));
  }

  void linkCheckFillsEveryList() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // These rows are planted to show that a link check leaves both lists as they were.
    form.ListBox8->SetItems({u"earlier hit"});
    form.ListBox3->SetItems({u"earlier listing"});
    form.BitBtn5->click();

    // about.html sorts first and gives index.htm; the other four come from index.htm. Its img
    // target precedes its two a targets, and the background comes last, whatever their places in
    // the page.
    QCOMPARE(Rows(*form.ListBox1),
             QStringList({"index.htm", "logo.gif", "about.html", "data.mwx", "bg.jpg"}));
    // The next three lists divide the rows of ListBox1 between them, pages, MW files and the rest,
    // and keep its order.
    QCOMPARE(Rows(*form.ListBox5), QStringList({"index.htm", "about.html"}));
    QCOMPARE(Rows(*form.ListBox7), QStringList({"data.mwx"}));
    QCOMPARE(Rows(*form.ListBox6), QStringList({"logo.gif", "bg.jpg"}));
    // Repeated missing targets are not merged: gone.gif has one row for each page that names it,
    // and ListBox4 holds those two pages.
    QCOMPARE(Rows(*form.ListBox2), QStringList({"gone.gif", "gone.gif"}));
    QCOMPARE(Rows(*form.ListBox4), QStringList({"about.html", "index.htm"}));
    QCOMPARE(Rows(*form.ListBox9), QStringList({"UTF以外", "UTF-8"}));
    // The run leaves the search hits and the clean-up listing alone.
    QCOMPARE(Rows(*form.ListBox8), QStringList({"earlier hit"}));
    QCOMPARE(Rows(*form.ListBox3), QStringList({"earlier listing"}));
    QVERIFY(window.notice.events.isEmpty());
    QVERIFY(window.errors.messages.isEmpty());

    // A second run starts from empty lists.
    form.BitBtn5->click();
    // Rows that piled up would give 10 and 4 here.
    QCOMPARE(form.ListBox1->Count(), 5);
    QCOMPARE(form.ListBox2->Count(), 2);
  }

  void laterRunsShowNoRowOfAnEarlierOne() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    QCOMPARE(Rows(*form.ListBox2), QStringList({"gone.gif", "gone.gif"}));

    // The missing picture comes and index.htm goes: about.html now names a
    // missing page, and the box for index.htm opens after about.html's rows.
    site.Write("gone.gif", "x");
    // The file goes after the window has read the folder, so index.htm is still a selected row and
    // the run meets a page that no longer exists.
    std::filesystem::remove(site.path() / "index.htm");
    QList<QStringList> shownBehindTheBox;
    // The callback copies the lists while the box is up. Exactly four entries are expected, so the
    // comparison also shows that the box opened once.
    window.notice.whileShown = [&] {
      shownBehindTheBox << Rows(*form.ListBox1) << Rows(*form.ListBox2) << Rows(*form.ListBox4)
                        << Rows(*form.ListBox9);
    };
    form.BitBtn5->click();
    const QList<QStringList> secondRun = {{"gone.gif"}, {"index.htm"}, {"about.html"}, {"UTF以外"}};
    QCOMPARE(shownBehindTheBox, secondRun);
    // The missing page adds no row of its own, so the lists after the run equal those seen behind
    // the box.
    QCOMPARE(QList<QStringList>({Rows(*form.ListBox1), Rows(*form.ListBox2), Rows(*form.ListBox4),
                                 Rows(*form.ListBox9)}),
             secondRun);
    QCOMPARE(Rows(*form.ListBox6), QStringList({"gone.gif"}));
    QCOMPARE(form.ListBox5->Count(), 0);
    QCOMPARE(form.ListBox7->Count(), 0);

    // A run that fails at its first page shows nothing of the run before.
    UnopenableFile unopenable(site.path() / "about.html");
    window.notice.whileShown = {};
    form.BitBtn5->click();
    QCOMPARE(window.errors.messages.size(), 1);
    // These are the lists that a run fills. ListBox3 and ListBox8 are left out because a run does
    // not touch them.
    for (ListBox* list : {form.ListBox1, form.ListBox2, form.ListBox4, form.ListBox5,
                          form.ListBox6, form.ListBox7, form.ListBox9}) {
      QVERIFY2(list->Count() == 0, qPrintable(list->objectName()));
    }
  }

  void linkCheckCoversOnlyTheSelectedPages() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // A plain click in a list with extended selection replaces the whole selection, so about.html
    // drops out.
    ClickRow(form.FileListBox1, 1);  // index.htm alone
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({1}));
    form.BitBtn5->click();
    // index.htm is missing from the rows because only about.html links it, and that page was not
    // read.
    QCOMPARE(Rows(*form.ListBox1), QStringList({"logo.gif", "about.html", "data.mwx", "bg.jpg"}));
    QCOMPARE(Rows(*form.ListBox9), QStringList({"UTF-8"}));
  }

  void missingPageBeepsShowsItsBoxAndTheRunGoesOn() {
    TempFolder site;
    WriteSite(site);
    // The names are chosen for their sorted places: beta.htm falls between the two pages of the
    // site and zeta.htm after them, so the run meets one missing page midway and one at its end.
    site.Write("zeta.htm", "<img src=\"logo.gif\">");
    site.Write("beta.htm", "<img src=\"bg.jpg\">");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QCOMPARE(Rows(*form.FileListBox1),
             QStringList({"about.html", "beta.htm", "index.htm", "zeta.htm"}));
    std::filesystem::remove(site.path() / "beta.htm");
    std::filesystem::remove(site.path() / "zeta.htm");
    QStringList shownBehindTheBox;
    window.notice.whileShown = [&] { shownBehindTheBox << Rows(*form.ListBox9).join(","); };

    form.BitBtn5->click();

    // Each missing page gives one beep and then one box, and a single box does not stop the run.
    QCOMPARE(window.notice.events,
             QStringList({"beep", "box:beta.htmがありません。", "beep", "box:zeta.htmがありません。"}));
    // Behind each box the window shows what the run has filed so far.
    QCOMPARE(shownBehindTheBox, QStringList({"UTF以外", "UTF以外,UTF-8"}));
    QCOMPARE(Rows(*form.ListBox9), QStringList({"UTF以外", "UTF-8"}));
    QCOMPARE(form.ListBox1->Count(), 5);
    QVERIFY(window.errors.messages.isEmpty());
  }

  void styleSheetIsReadForItsNames() {
    TempFolder site;
    site.Write("index.htm", "<link rel=\"stylesheet\" href=\"css/site.css\">");
    // The two names each end at a "#". The "x" after the first and the closing "tail" are expected
    // in no list. Names count from the site folder and not from the sheet's own: img/a.gif is
    // found although the sheet lies in css.
    site.Write("css/site.css", "img/a.gif#x&img/none.gif#&tail");
    site.Write("img/a.gif", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    QCOMPARE(Rows(*form.ListBox1), QStringList({"css/site.css", "img/a.gif"}));
    QCOMPARE(Rows(*form.ListBox2), QStringList({"img/none.gif"}));
    // The missing picture is charged to the page that links the sheet, not to the sheet.
    QCOMPARE(Rows(*form.ListBox4), QStringList({"index.htm"}));
  }

  void pageThatCannotBeOpenedEndsTheRunInTheErrorBox() {
    TempFolder site;
    site.Write("a.htm", "<img src=\"a.gif\">");
    site.Write("a.gif", "x");
    site.Write("b.htm", "<img src=\"b.gif\">");
    site.Write("c.htm", "<img src=\"c.gif\">");
    site.Write("c.gif", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // There is an entry, but it cannot be opened.
    UnopenableFile unopenable(site.path() / "b.htm");
    form.ListBox8->SetItems({u"kept"});
    form.BitBtn5->click();
    QCOMPARE(window.errors.messages.size(), 1);
    // Only the beginning of the message is compared, so the text after it is left open.
    QVERIFY2(window.errors.messages[0].startsWith("ファイル " + Q(site.Join("b.htm")) + " は開けません。"),
             qPrintable(window.errors.messages[0]));
    // A page that exists but cannot be opened is an error that ends the run, unlike a page that is
    // gone, which gets a beep and a box.
    QVERIFY(window.notice.events.isEmpty());
    // What was filed before the failure stays on screen; c.htm was never read.
    QCOMPARE(Rows(*form.ListBox1), QStringList({"a.gif"}));
    QCOMPARE(Rows(*form.ListBox9), QStringList({"UTF以外"}));
    QCOMPARE(Rows(*form.ListBox8), QStringList({"kept"}));
  }

  void searchListsPagesWithTheText() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.Edit2->setText("検索語");
    form.BitBtn7->click();
    // The last row marks a search that went through all pages. It appears even without a hit, as
    // the third search shows.
    QCOMPARE(Rows(*form.ListBox8), QStringList({"index.htm", "---end---"}));
    // The search covers the markup as well as the visible text, and each search replaces the rows
    // of the one before.
    form.Edit2->setText("<a href=");
    form.BitBtn7->click();
    QCOMPARE(Rows(*form.ListBox8), QStringList({"about.html", "index.htm", "---end---"}));
    form.Edit2->setText("NOT THERE");
    form.BitBtn7->click();
    QCOMPARE(Rows(*form.ListBox8), QStringList({"---end---"}));
    QCOMPARE(form.ListBox1->Count(), 0);  // the search touches no other list
    QVERIFY(window.errors.messages.isEmpty());
  }

  void searchStopsAtAPageThatCannotBeRead() {
    TempFolder site;
    site.Write("a.htm", "word");
    site.Write("b.htm", "word");
    site.Write("c.htm", "word");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    std::filesystem::remove(site.path() / "b.htm");
    form.Edit2->setText("word");
    form.BitBtn7->click();
    // The closing "---end---" row is absent, which tells a broken-off search from a complete one.
    // A vanished page stops the search, whereas the link check would go on.
    QCOMPARE(Rows(*form.ListBox8), QStringList({"a.htm"}));
    QCOMPARE(window.errors.messages.size(), 1);
    QVERIFY(window.errors.messages[0].startsWith("ファイル " + Q(site.Join("b.htm"))));
  }

  void typingChangesNothingUntilAButtonIsPressed() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QTest::keyClicks(form.Edit3, "*.txt");
    QTest::keyClicks(form.Edit2, "About");
    QCOMPARE(Q(form.FileListBox3->Mask()), QString("*.*"));
    QCOMPARE(form.ListBox8->Count(), 0);
    QCOMPARE(form.ListBox3->Count(), 0);
  }

  // Each row gives the files that the mask lets through and, of those, the ones left over. For
  // "*.*" that is eight files less the five linked ones. BitBtn3 covers the empty result, since
  // its only match, data.mwx, is linked.
  void maskButtonsListUnreferencedFiles_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("fileList");
    QTest::addColumn<QStringList>("unreferenced");
    QTest::newRow("BitBtn1 all")
        << "BitBtn1" << "*.*"
        << QStringList({"about.html", "bg.jpg", "data.mwx", "index.htm", "logo.gif", "notes.txt",
                        "old.bak", "unused.png"})
        << QStringList({"notes.txt", "old.bak", "unused.png"});
    QTest::newRow("BitBtn2 pictures")
        << "BitBtn2" << "*.bmp;*.gif;*.png;*.jpg;*.jpeg;*.avi;*.pm*;*.wav;*.mid"
        << QStringList({"bg.jpg", "logo.gif", "unused.png"}) << QStringList({"unused.png"});
    QTest::newRow("BitBtn3 MW") << "BitBtn3" << "*.mw*" << QStringList({"data.mwx"})
                                << QStringList();
    QTest::newRow("BitBtn4 temporary") << "BitBtn4" << "*.bak;*.ht_;*.htm_;*.$*"
                                       << QStringList({"old.bak"}) << QStringList({"old.bak"});
  }

  void maskButtonsListUnreferencedFiles() {
    QFETCH(QString, button);
    QFETCH(QString, mask);
    QFETCH(QStringList, fileList);
    QFETCH(QStringList, unreferenced);
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // The link check has to come first, because the buttons compare against what it found. Without
    // it linked pictures would be listed too, as the test of the unchanged mask shows.
    form.BitBtn5->click();
    form.findChild<QPushButton*>(button)->click();
    QCOMPARE(Q(form.FileListBox3->Mask()), mask);
    QCOMPARE(Rows(*form.FileListBox3), fileList);
    QCOMPARE(Rows(*form.ListBox3), unreferenced);
    // Every row of the listing comes up selected.
    QCOMPARE(SelectedRows(*form.ListBox3), AllRows(*form.ListBox3));
    QVERIFY(window.errors.messages.isEmpty());
  }

  void maskButtonUsesTheFieldAsItStandsAndKeepsTheMask() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.Edit1->setText("*.txt;*.bak");
    form.BitBtn4->click();
    QCOMPARE(Rows(*form.ListBox3), QStringList({"notes.txt", "old.bak"}));
    // An empty field is a valid mask that matches no file. It is kept as it is and not replaced by
    // "*.*".
    form.Edit1->setText("");
    form.BitBtn4->click();
    QCOMPARE(form.FileListBox3->Count(), 0);
    QCOMPARE(form.ListBox3->Count(), 0);
    QCOMPARE(Q(form.FileListBox3->Mask()), QString());
  }

  void maskEqualToTheCurrentOneListsWhatTheFileListHeld() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    site.Write("new.txt", "x");
    std::filesystem::remove(site.path() / "old.bak");
    form.BitBtn1->click();  // "*.*" is the mask in force: no new reading first
    // No link check has run, so linked files such as logo.gif are listed as well, while the two
    // pages are still left out. old.bak appears although it is gone, and new.txt does not.
    QCOMPARE(Rows(*form.ListBox3), QStringList({"bg.jpg", "data.mwx", "logo.gif", "notes.txt",
                                                "old.bak", "unused.png"}));
    // The reading after the listing brings the file list up to date.
    QVERIFY(Rows(*form.FileListBox3).contains("new.txt"));
    QVERIFY(!Rows(*form.FileListBox3).contains("old.bak"));
  }

  void maskButtonEmptiesTheListingBeforeComparing() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.ListBox3->SetItems({u"stale"});
    // Each pending-message point runs one queued check, in order.
    QList<int> countsSeen;
    // The function queues itself again after each count, so it records one value each time the
    // click handler lets pending events run. It stops at three, which leaves no timer holding
    // references to these locals after the test.
    std::function<void()> watch = [&] {
      countsSeen << form.ListBox3->Count();
      if (countsSeen.size() < 3) QTimer::singleShot(0, &form, watch);
    };
    // The timer is queued before the click because click() returns only when the handler is done.
    QTimer::singleShot(0, &form, watch);
    form.BitBtn1->click();
    // The counts are the stale row, then the emptied list, then the six files listed without a
    // link check.
    QCOMPARE(countsSeen, QList<int>({1, 0, 6}));
  }
};

RegisterWindowTest<Form1Test> registered;

}  // namespace
}  // namespace hlc::testing

#include "form1_test.moc"
