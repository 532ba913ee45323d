// The lab desk: parsing the lab's texts, the memory layout per family, the
// highlighting of changed bytes, and the window kept live with a lab that
// other processes change.
#include <gtest/gtest.h>
#include <QFile>
#include <QMimeData>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardMemoryModel.h"
#include "DeskStyle.h"
#include "DeskTreeModel.h"
#include "DeskWindow.h"
#include "LabSnapshot.h"
#include "ReaderPanel.h"
#include "kelt.h"
#include "lab_fixture.h"

namespace {

using desk::CardDump;
using desk::CardMemoryModel;
using desk::DeskTreeModel;

TEST(LabSnapshot, ReadsTheLabsDescription) {
  const auto lab = desk::parseDescription(
      "lab /tmp/x\n"
      "reader 1 usb unplugged \"KR-U100 V3.12\"\n"
      "  field mifare-s50 uid 5AC37E91\n"
      "  contact sle4442 uid 44420001\n"
      "reader 2 serial COM3 9600 plugged \"KR S200 \"quoted\" V2\"\n");
  ASSERT_TRUE(lab);
  EXPECT_EQ(lab->folder, "/tmp/x");
  ASSERT_EQ(lab->readers.size(), 2u);
  EXPECT_FALSE(lab->readers[0].plugged);
  EXPECT_EQ(lab->readers[0].cards,
            (std::vector<desk::CardEntry>{{"field", "mifare-s50", "5AC37E91"}, {"contact", "sle4442", "44420001"}}));
  EXPECT_FALSE(lab->readers[1].usb);
  EXPECT_EQ(lab->readers[1].port, "COM3");
  EXPECT_EQ(lab->readers[1].rate, 9600);
  EXPECT_EQ(lab->readers[1].version, "KR S200 \"quoted\" V2");
}

TEST(LabSnapshot, RefusesTextsOfAnotherForm) {
  for (const char* text : {"", "reader 1 usb plugged \"v\"\n", "lab /x\nreader one usb plugged \"v\"\n",
                           "lab /x\nreader 1 usb plugged v\n", "lab /x\nreader 1 usb sleeping \"v\"\n",
                           "lab /x\n  field mifare-s50 uid 00\n", "lab /x\nreader 1 usb plugged \"v\"\n  field x\n"}) {
    std::string why;
    EXPECT_FALSE(desk::parseDescription(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(LabSnapshot, ReadsADumpAndRefusesABrokenOne) {
  const auto cards = desk::parseDump(
      "sle4442 uid 44420001\ncounter = 3 tries\nmain (20 bytes)\n"
      "0000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n0010: 10 11 12 13\nsecurity (4 bytes)\n0000: 07 AA BB "
      "CC\n"
      "mifare-s50 uid 01020304\nmain (1 bytes)\n0000: FF\n");
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 2u);
  const CardDump& first = (*cards)[0];
  EXPECT_EQ(first.values, (std::vector<std::pair<std::string, std::string>>{{"counter", "3 tries"}}));
  ASSERT_NE(first.area("main"), nullptr);
  EXPECT_EQ(first.area("main")->bytes.size(), 20u);
  EXPECT_EQ(first.area("main")->bytes[19], 0x13);
  EXPECT_EQ(first.area("security")->bytes[1], 0xAA);

  // A card that dumps itself in pages, its key pages starred.
  const auto paged =
      desk::parseDump("mifare-ultralight-c uid 04EA88CD655777\npage 00: 04 EA 88 EE\npage 2C: ********\n");
  ASSERT_TRUE(paged);
  ASSERT_NE((*paged)[0].area("main"), nullptr);
  EXPECT_EQ((*paged)[0].area("main")->bytes, (std::vector<uint8_t>{0x04, 0xEA, 0x88, 0xEE, 0, 0, 0, 0}));

  // A card with a file tree: a file an area, its records one after another.
  const auto files = desk::parseDump(
      "cpu uid C0A1E5D2\nfile 3F00 type=mf space=1E00\nfile 3F00/0000 type=keys sfi=00\n  record 3900F0\n  record "
      "3A01\n"
      "file 3F00/0001 type=binary size=0002\n  data (2 bytes)\n0000: AB CD\n");
  ASSERT_TRUE(files);
  ASSERT_EQ((*files)[0].areas.size(), 3u);
  EXPECT_EQ((*files)[0].areas[2].bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ((*files)[0].areas[1].name, "3F00/0000 type=keys sfi=00");
  EXPECT_EQ((*files)[0].areas[1].bytes, (std::vector<uint8_t>{0x39, 0x00, 0xF0, 0x3A, 0x01}));

  for (const char* text : {"x uid 01\nmain (2 bytes)\n0000: 00\n",     // ends inside the area
                           "x uid 01\nmain (2 bytes)\n0001: 00 01\n",  // wrong offset
                           "x uid 01\nmain (1 bytes)\n0000: 0G\n",     // not hex
                           "x uid 01\nmain (1 bytes)\n0000: 00 01\n",  // more than the area
                           "main (1 bytes)\n0000: 00\n"}) {            // no card header
    EXPECT_FALSE(desk::parseDump(text)) << text;
  }
}

CardDump cardOf(const std::string& family, size_t size) {
  CardDump card{family, "01020304", {}, {{"main", std::vector<uint8_t>(size, 0x41)}}};
  return card;
}

struct LayoutCase {
  std::string family;
  size_t size;
  int bytesPerRow;
  size_t rows;
  std::string firstLabel, lastLabel;
};

TEST(CardMemoryModel, LaysTheMemoryOutAsTheCardIs) {
  const LayoutCase cases[] = {
      {"mifare-s50", 1024, 16, 64, "Sector 0 block 0", "Sector 15 block 63 (trailer)"},
      {"mifare-s70", 4096, 16, 256, "Sector 0 block 0", "Sector 39 block 255 (trailer)"},
      {"mifare-ultralight", 64, 4, 16, "Page 0", "Page 15"},
      {"mifare-ultralight-c", 192, 4, 48, "Page 0", "Page 47"},
      {"icode-sli", 112, 4, 28, "Block 0", "Block 27"},
      {"at24c64", 8192, 16, 512, "0x0000", "0x1FF0"},
      {"cpu", 40, 16, 3, "0x0000", "0x0020"},
  };
  for (const auto& c : cases) {
    CardMemoryModel model;
    model.setCard(cardOf(c.family, c.size));
    EXPECT_EQ(model.bytesPerRow(), c.bytesPerRow) << c.family;
    ASSERT_EQ(model.rows().size(), c.rows) << c.family;
    EXPECT_EQ(model.rows().front().label.toStdString(), c.firstLabel) << c.family;
    EXPECT_EQ(model.rows().back().label.toStdString(), c.lastLabel) << c.family;
    EXPECT_EQ(model.columnCount(), c.bytesPerRow + 1) << c.family;  // and the ASCII column
  }
  // S70: sector 32 starts at block 128 and has 16 blocks, its trailer is 143.
  CardMemoryModel s70;
  s70.setCard(cardOf("mifare-s70", 4096));
  EXPECT_EQ(s70.rows()[128].label, "Sector 32 block 128");
  EXPECT_FALSE(s70.rows()[131].trailer);
  EXPECT_TRUE(s70.rows()[143].trailer);
  EXPECT_TRUE(s70.rows()[127].trailer);
}

TEST(CardMemoryModel, HidesKeysUntilRevealedForTheCard) {
  CardMemoryModel model;
  CardDump card = cardOf("mifare-s50", 1024);
  card.areas.push_back({"security", {0x07, 0x11, 0x22, 0x33}});
  model.setCard(card);
  const auto shown = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
  EXPECT_EQ(shown(3, 0), "**");  // key A of sector 0
  EXPECT_EQ(shown(3, 5), "**");
  EXPECT_EQ(shown(3, 6), "41");  // access bytes are no secret
  EXPECT_EQ(shown(3, 9), "41");
  EXPECT_EQ(shown(3, 10), "**");  // key B
  EXPECT_EQ(shown(3, 16), "******AAAA******");
  EXPECT_EQ(shown(2, 0), "41");
  EXPECT_EQ(shown(64, 1), "**");  // a memory card's code area, whole
  model.setRevealed(true);
  EXPECT_EQ(shown(3, 0), "41");
  EXPECT_EQ(shown(64, 1), "11");

  CardMemoryModel sle4428;
  sle4428.setCard(cardOf("sle4428", 1024));
  EXPECT_EQ(sle4428.data(sle4428.index(63, 13)).toString(), "41");  // the error counter shows
  EXPECT_EQ(sle4428.data(sle4428.index(63, 14)).toString(), "**");
  EXPECT_EQ(sle4428.data(sle4428.index(63, 15)).toString(), "**");

  CardMemoryModel at88;
  at88.setCard(cardOf("at88rf020", 256));
  EXPECT_EQ(at88.data(at88.index(1, 7)).toString(), "41");  // page 2, the count
  EXPECT_EQ(at88.data(at88.index(1, 8)).toString(), "**");  // page 3, the password
  EXPECT_EQ(at88.data(at88.index(1, 15)).toString(), "**");
  EXPECT_EQ(at88.data(at88.index(2, 0)).toString(), "41");

  CardMemoryModel ulc;
  ulc.setCard(cardOf("mifare-ultralight-c", 192));
  EXPECT_EQ(ulc.data(ulc.index(0x2B, 0)).toString(), "41");
  EXPECT_EQ(ulc.data(ulc.index(0x2C, 0)).toString(), "**");
  EXPECT_EQ(ulc.data(ulc.index(0x2F, 3)).toString(), "**");
}

TEST(CardMemoryModel, HighlightsChangedBytesForAWhile) {
  CardMemoryModel model;
  model.setHighlightMs(60000);  // long enough for any machine's pace; shortened below
  CardDump card = cardOf("mifare-s50", 1024);
  model.setCard(card);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.setCard(card);
  EXPECT_EQ(changed.count(), 0);  // the same bytes: nothing to tell

  card.areas[0].bytes[4 * 16 + 2] = 0x99;  // block 4, byte 2
  model.setCard(card);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 4);
  EXPECT_TRUE(model.data(model.index(4, 2), CardMemoryModel::ChangedRole).toBool());
  EXPECT_FALSE(model.data(model.index(4, 3), CardMemoryModel::ChangedRole).toBool());
  EXPECT_EQ(model.data(model.index(4, 2)).toString(), "99");
  // The highlight ends by itself; the row is told again.
  model.setHighlightMs(1);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !model.data(model.index(4, 2), CardMemoryModel::ChangedRole).toBool(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, 2000));

  // Another card is no change of bytes: nothing lights up.
  model.setCard(cardOf("mifare-s70", 4096));
  EXPECT_FALSE(model.data(model.index(4, 2), CardMemoryModel::ChangedRole).toBool());
}

// The desk on a private lab (the default lab: a USB reader, an S50 in its
// field and an SLE4442 in its contact slot, and a serial reader with the CPU
// cards).
class Desk : public kelt_test::LabFixture {
 protected:
  static int keltlab(const std::string& arguments) {
    return std::system((std::string(KELTLAB_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
  }
  // Waits for the desk to show a change made elsewhere.
  static bool shows(const std::function<bool()>& condition) {
    return QTest::qWaitFor([&] { return condition(); }, 3000);
  }
  static std::string described() { return kelt_test::lab_description(); }
};

TEST_F(Desk, ShowsTheLabAndFollowsAnotherProcess) {
  desk::DeskWindow window;
  const DeskTreeModel& tree = window.treeModel();
  ASSERT_EQ(tree.rowCount(), 2);  // the USB reader and the serial one with the CPU cards
  EXPECT_TRUE(tree.findCard(1, "field", "mifare-s50").isValid());
  EXPECT_EQ(tree.rowCount(tree.index(0, 0)), 5);  // field, contact, three SAM slots

  ASSERT_EQ(keltlab("add-reader serial --port 2 --rate 9600"), 0);
  EXPECT_TRUE(shows([&] { return tree.rowCount() == 3; }));
  ASSERT_EQ(keltlab("insert 3 field mifare-s70 --uid 04112233445566"), 0);
  EXPECT_TRUE(shows([&] { return tree.findCard(3, "field", "mifare-s70").isValid(); }));
  ASSERT_EQ(keltlab("unplug 3"), 0);
  EXPECT_TRUE(shows([&] { return tree.index(2, 0).data().toString().endsWith("(unplugged)"); }));
}

TEST_F(Desk, ActionsReachTheLabAndRefusalsChangeNothing) {
  desk::DeskWindow window;
  EXPECT_TRUE(window.addUsbReader(QStringLiteral("KR-U100 V9")));
  EXPECT_NE(described().find("reader 3 usb plugged \"KR-U100 V9\""), std::string::npos);
  EXPECT_TRUE(window.insertCard(3, "field", "mifare-s70", "04A1B2C3D4E5F6", true));
  EXPECT_NE(described().find("field mifare-s70 uid 04A1B2C3D4E5F6"), std::string::npos);

  const std::string before = described();
  EXPECT_FALSE(window.insertCard(3, "sam1", "sle4442", "", false));  // a memory card is no SAM
  EXPECT_FALSE(window.lastError().isEmpty());
  EXPECT_EQ(described(), before);

  window.select(window.treeModel().findCard(3, "field", "mifare-s70"));
  EXPECT_TRUE(window.removeSelectedCard());
  EXPECT_EQ(described().find("mifare-s70"), std::string::npos);
  window.select(window.treeModel().findSlot(3, "field"));
  EXPECT_TRUE(window.setSelectedPlugged(false));
  EXPECT_NE(described().find("reader 3 usb unplugged"), std::string::npos);
  EXPECT_TRUE(window.removeSelectedReader());
  EXPECT_EQ(described().find("reader 3"), std::string::npos);
}

TEST_F(Desk, ADraggedCardMovesWithItsMemory) {
  desk::DeskWindow window;
  ASSERT_TRUE(window.addUsbReader());
  std::vector<char> before(64 * 1024), after(64 * 1024);
  ASSERT_EQ(kelt_lab_dump_card(1, "contact", before.data(), static_cast<int>(before.size())), KELT_OK);

  DeskTreeModel& tree = window.treeModel();
  const QModelIndex card = tree.findCard(1, "contact", "sle4442");
  ASSERT_TRUE(card.isValid());
  std::unique_ptr<QMimeData> drag(tree.mimeData({card}));
  ASSERT_TRUE(drag);
  EXPECT_FALSE(tree.canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, tree.index(2, 0)));  // not onto a reader
  EXPECT_FALSE(tree.dropMimeData(drag.get(), Qt::MoveAction, -1, -1, tree.findSlot(3, "contact")));
  EXPECT_TRUE(tree.findCard(3, "contact", "sle4442").isValid());
  EXPECT_FALSE(tree.findCard(1, "contact", "sle4442").isValid());
  ASSERT_EQ(kelt_lab_dump_card(3, "contact", after.data(), static_cast<int>(after.size())), KELT_OK);
  EXPECT_STREQ(after.data(), before.data());

  // Onto a slot it does not fit: refused, the card stays.
  std::unique_ptr<QMimeData> again(tree.mimeData({tree.findCard(3, "contact", "sle4442")}));
  tree.dropMimeData(again.get(), Qt::MoveAction, -1, -1, tree.findSlot(1, "field"));
  EXPECT_FALSE(window.lastError().isEmpty());
  EXPECT_TRUE(tree.findCard(3, "contact", "sle4442").isValid());
}

TEST_F(Desk, OneCardOfAStackInTheFieldIsDraggedAway) {
  desk::DeskWindow window;
  ASSERT_TRUE(window.addUsbReader());
  ASSERT_TRUE(window.insertCard(1, "field", "mifare-s50", "11223344", false)) << "on top of the default S50";
  DeskTreeModel& tree = window.treeModel();
  const QModelIndex second = tree.findCard(1, "field", "mifare-s50", "11223344");
  ASSERT_TRUE(second.isValid());
  std::unique_ptr<QMimeData> drag(tree.mimeData({second}));
  ASSERT_TRUE(drag);
  tree.dropMimeData(drag.get(), Qt::MoveAction, -1, -1, tree.findSlot(3, "field"));
  EXPECT_TRUE(tree.findCard(3, "field", "mifare-s50", "11223344").isValid()) << window.lastError().toStdString();
  EXPECT_TRUE(tree.findCard(1, "field", "mifare-s50", KELT_LAB_DEFAULT_UID).isValid()) << "the other S50 stays";
  EXPECT_FALSE(tree.findCard(1, "field", "mifare-s50", "11223344").isValid());

  window.select(tree.findCard(3, "field", "mifare-s50", "11223344"));
  ASSERT_TRUE(window.insertCard(3, "field", "mifare-s50", "55667788", false));
  window.select(tree.findCard(3, "field", "mifare-s50", "55667788"));
  EXPECT_TRUE(window.removeSelectedCard());
  EXPECT_TRUE(tree.findCard(3, "field", "mifare-s50", "11223344").isValid()) << "only the selected card left";
  EXPECT_FALSE(tree.findCard(3, "field", "mifare-s50", "55667788").isValid());
}

TEST_F(Desk, AWriteElsewhereLightsUpItsBytes) {
  desk::DeskWindow window;
  window.memoryModel().setHighlightMs(60000);
  window.select(window.treeModel().findCard(1, "field", "mifare-s50"));
  ASSERT_TRUE(window.memoryModel().hasCard());
  EXPECT_EQ(window.memoryModel().data(window.memoryModel().index(3, 0)).toString(), "**");

  // A program writes block 2 of the card, which held zeros.
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  ASSERT_EQ(rk_load_key(handle, 0, 0, key), KELT_OK);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle, 0, 0), KELT_OK);
  unsigned char block[16] = {0xDE, 0xAD};
  ASSERT_EQ(rk_write(handle, 2, block), KELT_OK);
  rk_exit(handle);

  CardMemoryModel& memory = window.memoryModel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return memory.data(memory.index(2, 0)).toString() == "DE"; }, 3000));
  EXPECT_TRUE(memory.data(memory.index(2, 1), CardMemoryModel::ChangedRole).toBool());
  EXPECT_FALSE(memory.data(memory.index(2, 2), CardMemoryModel::ChangedRole).toBool());  // still zero
}

TEST_F(Desk, ACardGoesToAnImageAndBack) {
  desk::DeskWindow window;
  window.select(window.treeModel().findCard(1, "field", "mifare-s50"));
  const QString image = QString::fromStdString((folder() / "s50.json").string());
  ASSERT_TRUE(window.exportSelectedCard(image)) << window.lastError().toStdString();
  ASSERT_TRUE(window.removeSelectedCard());
  window.select(window.treeModel().findSlot(1, "field"));
  ASSERT_TRUE(window.importIntoSelected(image, false)) << window.lastError().toStdString();
  EXPECT_TRUE(window.treeModel().findCard(1, "field", "mifare-s50").isValid());

  // An image the lab wants force for is refused until it is given.
  std::string text = kelt_test::read_text_file(image.toStdString());
  text.replace(text.find("FF078069"), 8, "FF078169");  // sector 0's access bytes, now blocking
  const std::string blocking = (folder() / "blocking.json").string();
  kelt_test::write_file(blocking, text);
  bool needsForce = false;
  EXPECT_FALSE(window.importIntoSelected(QString::fromStdString(blocking), false, &needsForce));
  EXPECT_TRUE(needsForce);
  EXPECT_TRUE(window.importIntoSelected(QString::fromStdString(blocking), true));
}

TEST(LabSnapshot, KeepsWhatTheLabTellsOfAReaderForItsPanel) {
  const auto lab = desk::parseDescription(
      "lab /x\nreader 1 usb plugged \"v\"\n  lcd \"HELLO\" backlight 7\n  field mifare-s50 uid 01020304\n  clock "
      "2026-12-31 10:00:00\n");
  ASSERT_TRUE(lab);
  EXPECT_EQ(lab->readers[0].cards.size(), 1u);
  EXPECT_EQ(lab->readers[0].details,
            (std::vector<std::string>{"lcd \"HELLO\" backlight 7", "clock 2026-12-31 10:00:00"}));
  desk::ReaderPanel panel;
  panel.setReader(&lab->readers[0]);
  EXPECT_EQ(panel.lines()[1], "LCD: \"HELLO\" backlight 7");
  EXPECT_EQ(panel.lines()[2], "LED: -");
}

TEST_F(Desk, ThePanelShowsTheSelectedReader) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(rk_lcd_dispstr(handle, "HELLO"), KELT_OK) << kelt_lab_last_error();
  rk_exit(handle);
  desk::DeskWindow window;
  EXPECT_EQ(window.panel().lines().front(), "No reader selected");
  window.select(window.treeModel().index(0, 0));
  EXPECT_EQ(window.panel().lines().front(), "Reader 1: USB, KR-U100 V3.12");
  EXPECT_NE(window.panel().lines()[1].indexOf("HELLO"), -1) << window.panel().lines()[1].toStdString();
  EXPECT_FALSE(window.panel().accessibleName().isEmpty());
  EXPECT_FALSE(window.treeView().accessibleName().isEmpty());
}

// The image and icon plugins mapped into this process.
QSet<QString> imagePlugins() {
  QSet<QString> plugins;
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return plugins;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    if (line.contains("/imageformats/") || line.contains("/iconengines/"))
      plugins.insert(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
  }
  return plugins;
}

TEST(DeskStyle, TheDeferredExtensionIconsAreTheBaseStyles) {
  const QString name = QApplication::style()->name();
  const std::unique_ptr<QStyle> reference(QStyleFactory::create(name));
  const std::unique_ptr<QStyle> style(desk::makeDeskStyle(QStyleFactory::create(name)));
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      QStyleOption option;
      option.direction = direction;
      const QIcon expected = reference->standardIcon(which, &option);
      const QIcon deferred = style->standardIcon(which, &option);
      const QIcon copied = deferred;  // a copy made before first use loads on its own
      ASSERT_FALSE(expected.isNull());
      EXPECT_FALSE(deferred.isNull());
      EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
      for (const qreal scale : {1.0, 2.0}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
          const QImage want = expected.pixmap(QSize(16, 16), scale, mode).toImage();
          EXPECT_EQ(deferred.pixmap(QSize(16, 16), scale, mode).toImage(), want) << which << direction << scale;
          EXPECT_EQ(copied.pixmap(QSize(16, 16), scale, mode).toImage(), want) << which << direction << scale;
        }
      }
    }
  }
  const QIcon other = style->standardIcon(QStyle::SP_DialogOkButton);
  EXPECT_EQ(other.pixmap(16).toImage(), reference->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
}

TEST_F(Desk, OpensWithoutImagePluginsAndShowsTheBarsExtensionWhenNarrow) {
  const QString platformStyle = QApplication::style()->name();
  desk::installDeskStyle();
  const QSet<QString> before = imagePlugins();
  desk::DeskWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.grab().toImage().isNull());
  EXPECT_EQ(imagePlugins(), before);

  // Too narrow for its actions, the bar shows its extension button with the
  // platform style's arrows.
  window.resize(160, 400);
  auto* extension = window.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(extension, nullptr);
  EXPECT_TRUE(shows([&] { return extension->isVisible(); }));
  const std::unique_ptr<QStyle> reference(QStyleFactory::create(platformStyle));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(extension->icon().pixmap(QSize(16, 16), 1.0).toImage(),
            reference->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16), 1.0).toImage());
  EXPECT_FALSE(extension->grab().toImage().isNull());
}

}  // namespace
