// The save dialog on real Qt windows (Qt's offscreen platform): the user types a name with real key
// events and confirms with Enter; the picture of the dialog is kept as save_dialog.png.
#include <gtest/gtest.h>

#include "TestTempFolder.h"
#include "qtwindows/QtPictures.h"

#include <QTimer>

#include <filesystem>
#include <fstream>

#include "base/Utf.h"
#include "components/QCLFileDialogs.h"

namespace {

namespace fs = std::filesystem;
using qtpictures::Key;
using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::TopWidget;
using qtpictures::TypeText;

class QtFileDialogs : public qtpictures::TQtPicturesTest {};

TEST_F(QtFileDialogs, TheSaveDialogTakesATypedNameAndIsPictured) {
  const mirvanetest::TempFolder temp("qtsave.");
  const fs::path dir = temp.Path();
  std::ofstream(dir / "vypis_2024_03.xml") << "x";
  std::ofstream(dir / "vypis_2024_04.xml") << "x";
  std::ofstream(dir / "poznamky.txt") << "x";
  fs::create_directory(dir / "archiv");

  // Works while the dialog's modal loop runs: types the name, keeps the picture, presses Enter.
  bool typed = false, pictured = false, confirmed = false;
  QTimer robot;
  QObject::connect(&robot, &QTimer::timeout, [&] {
    QWidget* w = TopWidget(u"QvSaveDialog");
    if (!w || confirmed) return;
    if (!typed) {
      TypeText(w, "platby");
      typed = true;
    } else if (!pictured) {
      pictured = Shot(w, "save_dialog.png");
    } else {
      Key(w, Qt::Key_Return, "\r");
      confirmed = true;
    }
  });
  robot.start(50);

  vcl::String file;
  vcl::Integer index = 3;  // the XML type of the three
  const bool result = qcl::TQCLSaveDialog::ExecuteSimpleDialog(
      qcl::fdfDataImport, vcl::Utf8ToString(dir.string()), u"qvr", u"Uložit data", index, file, nullptr);
  robot.stop();
  Settle();
  EXPECT_TRUE(result);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(vcl::StringToUtf8(file), (dir / "platby.xml").string());
  EXPECT_EQ(index, 3);
}

}  // namespace
