// The Qt 6 Widgets window system: a plugin library loaded with dlopen by LoadNativeWindowSystem
// (WindowSystem.h) when a display exists. Each window handle of the visual layer is a plain
// QWidget: a top-level window's widget is its client area, a child window's widget covers the whole
// window (the controls paint its frame and scroll bars themselves). The widget's paint event runs
// the controls' painting through a QPainter device; Qt's mouse, key, resize and close events become
// the input the controls turn into messages; fonts, the clipboard and the screen come from Qt.
//
// It prints too, through Qt's print support: the print system (PrintSystem.h) offers a PDF printer
// that writes a file and the system's printers; each page is painted through the same QPainter
// device as a window.
//
// The plugin uses nothing of the platform but the seams' records and interfaces, which are all
// header-only: it links Qt alone and exports only MirvaneCreateWindowSystem and
// MirvaneCreatePrintSystem.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPluginLoader>
#include <QPageLayout>
#include <QPolygon>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#ifdef MIRVANE_QT_XCB_PROBE
#include <xcb/xcb.h>
#endif

#include "ui/LinePixels.h"
#include "ui/PrintSystem.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

QColor ToQColor(TColorRef C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

QString ToQString(StringView S) { return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size())); }

String FromQString(const QString& S) { return String(reinterpret_cast<const char16_t*>(S.utf16()), static_cast<size_t>(S.size())); }

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

QFont ToQFont(const TFontSpec& F) {
  QFont f(ToQString(F.Name));
  f.setPixelSize(std::max<Integer>(1, F.PixelHeight));
  f.setBold((F.Style & fsBold) != 0);
  f.setItalic((F.Style & fsItalic) != 0);
  f.setUnderline((F.Style & fsUnderline) != 0);
  f.setStrikeOut((F.Style & fsStrikeOut) != 0);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

Qt::BrushStyle ToQBrushStyle(TBrushStyle S) {
  switch (S) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QPainter::CompositionMode ToComposition(TPenMode M) {
  switch (M) {
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

/// Paints through a QPainter; the clip is kept as a region in device coordinates.
class TPainterDevice : public IPaintDevice {
 public:
  TPainterDevice(QPainter& APainter, QRect ABounds, bool AReadable)
      : FPainter(APainter), FClip(ABounds), FBounds(ABounds), FReadable(AReadable) {
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.setRenderHint(QPainter::TextAntialiasing, false);
    ApplyClip();
  }

  void SetOrigin(TPoint AOrigin) override { FOrigin = AOrigin; }
  TPoint Origin() const override { return FOrigin; }
  void SetClipRect(const TRect& R) override {
    FClip = QRegion(Physical(R)).intersected(FBounds);
    ApplyClip();
  }
  void ExcludeClipRect(const TRect& R) override {
    FClip = FClip.subtracted(QRegion(Physical(R)));
    ApplyClip();
  }
  void IntersectClipRect(const TRect& R) override {
    FClip = FClip.intersected(QRegion(Physical(R)));
    ApplyClip();
  }
  TRect ClipBox() const override {
    const QRect b = FClip.boundingRect();
    return {b.left() - FOrigin.X, b.top() - FOrigin.Y, b.left() + b.width() - FOrigin.X, b.top() + b.height() - FOrigin.Y};
  }
  void SaveState() override { FSaved.push_back({FOrigin, FClip}); }
  void RestoreState() override {
    if (FSaved.empty()) return;
    FOrigin = FSaved.back().first;
    FClip = FSaved.back().second;
    FSaved.pop_back();
    ApplyClip();
  }

  void FillRect(const TRect& R, const TBrushSpec& B) override {
    if (B.Style == bsClear || R.IsEmpty()) return;
    FPainter.fillRect(Physical(R), QBrush(ToQColor(B.Color), ToQBrushStyle(B.Style)));
  }

  void Line(TPoint A, TPoint B, const TPenSpec& P) override {
    if (P.Style == psClear || A == B) return;
    SetPen(P);
    FPainter.setBrush(Qt::NoBrush);
    if (P.Width > 1) {
      // A wide pen with flat caps ends at the end point itself.
      FPainter.drawLine(QPoint(A.X + FOrigin.X, A.Y + FOrigin.Y), QPoint(B.X + FOrigin.X, B.Y + FOrigin.Y));
    } else {
      // A thin line: the platform's one line rule, each pixel set once (so that XOR pens stay
      // exact), the dashes as the class library lays them out.
      QPen solid = FPainter.pen();
      solid.setStyle(Qt::SolidLine);
      FPainter.setPen(solid);
      QPolygon points;
      ForEachLinePixel(A, B, P.Style, [&](Integer AX, Integer AY) { points << QPoint(AX + FOrigin.X, AY + FOrigin.Y); });
      FPainter.drawPoints(points);
    }
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void Rectangle(const TRect& R, const TPenSpec& P, const TBrushSpec& B) override {
    if (R.Width() <= 0 || R.Height() <= 0) return;
    if (P.Style == psClear) {
      FillRect({R.Left, R.Top, R.Right - 1, R.Bottom - 1}, B);
      return;
    }
    FillRect({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, B);
    SetPen(P);
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(QRect(R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Width() - 1, R.Height() - 1));
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& P, const TBrushSpec& B) override {
    Shape(P, B);
    FPainter.drawRoundedRect(QRect(R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Width() - 1, R.Height() - 1), RX / 2.0, RY / 2.0);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void Ellipse(const TRect& R, const TPenSpec& P, const TBrushSpec& B) override {
    Shape(P, B);
    FPainter.drawEllipse(QRect(R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Width() - 1, R.Height() - 1));
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void Polygon(const std::vector<TPoint>& Points, const TPenSpec& P, const TBrushSpec& B) override {
    QPolygon poly;
    for (const TPoint& p : Points) poly << QPoint(p.X + FOrigin.X, p.Y + FOrigin.Y);
    Shape(P, B);
    FPainter.drawPolygon(poly, Qt::OddEvenFill);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void Text(TPoint At, StringView AText, const TFontSpec& F, const TBrushSpec* AOpaque, const TRect* AClip) override {
    if (AClip) FPainter.setClipRegion(FClip.intersected(Physical(*AClip)));
    const QFontMetrics& m = FontFor(F);
    const QString text = ToQString(AText);
    // A turned font turns the painter about the text's origin; the cells are laid out as across.
    const bool turned = F.Orientation % 3600 != 0;
    if (turned) {
      FPainter.save();
      FPainter.translate(At.X + FOrigin.X, At.Y + FOrigin.Y);
      FPainter.rotate(-F.Orientation / 10.0);
    }
    const QPoint cell = turned ? QPoint(0, 0) : QPoint(At.X + FOrigin.X, At.Y + FOrigin.Y);
    if (AOpaque && AOpaque->Style != bsClear)
      FPainter.fillRect(QRect(cell.x(), cell.y(), m.horizontalAdvance(text), m.height()), ToQColor(AOpaque->Color));
    FPainter.setFont(*FFont);
    FPainter.setPen(ToQColor(F.Color));
    FPainter.drawText(cell.x(), cell.y() + m.ascent(), text);
    if (turned) FPainter.restore();
    if (AClip) ApplyClip();
  }

  void DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) override {
    if (AImage.Width <= 0 || AImage.Height <= 0) return;
    const QImage img(AImage.Pixels.data(), AImage.Width, AImage.Height, AImage.Width * 4, QImage::Format_RGBA8888);
    FPainter.drawImage(Physical(ADest), img, ToQRect(ASource));
  }

  bool ReadPixels(const TRect& ASource, TPixelBuffer& AImage) override {
    auto* image = FReadable ? dynamic_cast<QImage*>(FPainter.device()) : nullptr;
    if (!image) return false;
    const QImage part = image->copy(Physical(ASource)).convertToFormat(QImage::Format_RGBA8888);
    AImage.Resize(part.width(), part.height(), 0);
    for (int y = 0; y < part.height(); ++y)
      std::memcpy(&AImage.Pixels[static_cast<size_t>(y) * part.width() * 4], part.constScanLine(y), static_cast<size_t>(part.width()) * 4);
    return true;
  }

  TSize TextExtent(const TFontSpec& F, StringView AText) override {
    const QFontMetrics& m = FontFor(F);
    return {m.horizontalAdvance(ToQString(AText)), m.height()};
  }

  TFontMetrics Metrics(const TFontSpec& F) override {
    const QFontMetrics& m = FontFor(F);
    TFontMetrics r;
    r.Ascent = m.ascent();
    r.Descent = m.descent();
    r.Height = m.height();
    r.AveCharWidth = m.averageCharWidth();
    r.MaxCharWidth = m.maxWidth();
    r.InternalLeading = std::max(0, m.height() - F.PixelHeight);
    r.ExternalLeading = m.leading();
    return r;
  }

 private:
  /// The Qt font and metrics of F, kept while the same font is asked for again.
  const QFontMetrics& FontFor(const TFontSpec& F) {
    if (!FFont || F.Name != FFontSpec.Name || F.PixelHeight != FFontSpec.PixelHeight || F.Style != FFontSpec.Style) {
      FFontSpec = F;
      FFont = std::make_unique<QFont>(ToQFont(F));
      FMetrics = std::make_unique<QFontMetrics>(*FFont);
    }
    return *FMetrics;
  }
  QRect Physical(const TRect& R) const { return QRect(R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Width(), R.Height()); }
  void ApplyClip() { FPainter.setClipRegion(FClip); }
  void SetPen(const TPenSpec& P) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine,
                                          Qt::NoPen, Qt::SolidLine};
    QPen pen(ToQColor(P.Color));
    pen.setWidth(P.Width <= 1 ? 0 : P.Width);
    pen.setStyle(styles[P.Style]);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    FPainter.setPen(pen);
    FPainter.setCompositionMode(ToComposition(P.Mode));
  }
  void Shape(const TPenSpec& P, const TBrushSpec& B) {
    if (P.Style == psClear) FPainter.setPen(Qt::NoPen);
    else SetPen(P);
    FPainter.setBrush(B.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(B.Color), ToQBrushStyle(B.Style)));
  }

  QPainter& FPainter;
  TPoint FOrigin;
  QRegion FClip;
  QRect FBounds;
  bool FReadable;
  std::vector<std::pair<TPoint, QRegion>> FSaved;
  TFontSpec FFontSpec;
  std::unique_ptr<QFont> FFont;
  std::unique_ptr<QFontMetrics> FMetrics;
};

/// A paint device over a pixel buffer of the platform (a bitmap), painted by Qt.
class TImageDevice : public TPainterDevice {
 public:
  static std::unique_ptr<TImageDevice> Over(TPixelBuffer& AImage) {
    auto image = std::make_unique<QImage>(AImage.Pixels.empty() ? nullptr : AImage.Pixels.data(), AImage.Width,
                                          AImage.Height, AImage.Width * 4, QImage::Format_RGBA8888);
    auto painter = std::make_unique<QPainter>();
    if (!image->isNull()) painter->begin(image.get());
    return std::unique_ptr<TImageDevice>(new TImageDevice(std::move(image), std::move(painter)));
  }
  ~TImageDevice() override {
    if (FPainterOwned->isActive()) FPainterOwned->end();
  }

 private:
  TImageDevice(std::unique_ptr<QImage> AImage, std::unique_ptr<QPainter> APainter)
      : TPainterDevice(*APainter, AImage->rect(), true), FImage(std::move(AImage)), FPainterOwned(std::move(APainter)) {}
  std::unique_ptr<QImage> FImage;
  std::unique_ptr<QPainter> FPainterOwned;
};

class TQtWindowSystem;

/// One window of the visual layer.
class TQtWindow : public QWidget {
 public:
  TQtWindow(TQtWindowSystem& AOwner, HWND AHandle, QWidget* AParent) : QWidget(AParent), Handle(AHandle), FOwner(AOwner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A finger dragged over the window pans it; Qt forms the pan from touches only where they are
    // taken (a touch the window ignores comes again as the mouse).
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PanGesture);
  }

  bool TopLevel() const { return parentWidget() == nullptr; }
  /// Where the widget starts in the window's coordinates. A top-level window with a caption or a
  /// sizing frame shows its client area only (the window manager frames it); every other window - a
  /// child, a pop-up such as a dropped list - is shown whole, its frame and scroll bars painted by
  /// the visual layer.
  bool ShownWhole() const {
    return !TopLevel() || ((Style & WS_CAPTION) != WS_CAPTION && !(Style & WS_THICKFRAME)) || (ExStyle & WS_EX_STYLEDFRAME);
  }
  TPoint Inset() const { return ShownWhole() ? TPoint{0, 0} : TPoint{Client.Left, Client.Top}; }
  /// From widget coordinates to the window's coordinates, and to its client coordinates.
  TPoint WidgetToWindow(QPoint P) const {
    const TPoint inset = Inset();
    return {P.x() + inset.X, P.y() + inset.Y};
  }
  TPoint WidgetToClient(QPoint P) const {
    const TPoint w = WidgetToWindow(P);
    return {w.X - Client.Left, w.Y - Client.Top};
  }
  QRect WindowToWidget(const TRect& R) const {
    const TPoint inset = Inset();
    return QRect(R.Left - inset.X, R.Top - inset.Y, R.Width(), R.Height());
  }

  /// Puts the window into AState (minimised, maximised or normal) and keeps asking for it until the
  /// window system reports that state: a window manager carries a request out later, and the report
  /// of an earlier one (a minimise just before a restore) must not leave the window there.
  void RequestState(Qt::WindowState AState) {
    FWantedState = AState;
    FStateRetries = MaxStateRetries;
    FStateAsked.start();
    ApplyWantedState();
  }

  HWND Handle;
  HWND Owner = 0;      ///< the window it was made for (its transient parent); 0: none
  Cardinal Style = 0;  ///< WS_ bits the window was made with
  Cardinal ExStyle = 0;  ///< WS_EX_ bits
  TRect Bounds;
  TRect Client;
  TRect Caret;
  bool CaretShown = false;

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override { Mouse(E, TMouseAction::Down); }
  void mouseReleaseEvent(QMouseEvent* E) override { Mouse(E, TMouseAction::Up); }
  void mouseDoubleClickEvent(QMouseEvent* E) override { Mouse(E, TMouseAction::Down); }
  void mouseMoveEvent(QMouseEvent* E) override { Mouse(E, TMouseAction::Move); }
  void wheelEvent(QWheelEvent* E) override;
  bool event(QEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override { Key(E, true); }
  void keyReleaseEvent(QKeyEvent* E) override { Key(E, false); }
  void leaveEvent(QEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void changeEvent(QEvent* E) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is the controls' key

 private:
  /// How often, and for how long after a request, a report of another state is answered by asking
  /// for the wanted one again: reports of earlier requests may follow one of the wanted state, and a
  /// window manager that refuses a state is not asked for ever, nor is the user's own change undone.
  static constexpr int MaxStateRetries = 4;
  static constexpr qint64 StateSettleMs = 2000;
  static constexpr Qt::WindowStates ShownStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  /// The window is in the wanted state (a minimised window may keep its maximised size for later).
  bool InWantedState() const {
    const Qt::WindowStates now = windowState() & ShownStates;
    return FWantedState == Qt::WindowMinimized ? (now & Qt::WindowMinimized) != 0 : now == Qt::WindowStates(FWantedState);
  }
  void ApplyWantedState() {
    if (FWantedState == Qt::WindowMinimized) showMinimized();
    else if (FWantedState == Qt::WindowMaximized) showMaximized();
    else showNormal();
  }
  Qt::WindowState FWantedState = Qt::WindowNoState;
  int FStateRetries = 0;
  QElapsedTimer FStateAsked;  ///< since the last request
  void Mouse(QMouseEvent* E, TMouseAction AAction);
  void Key(QKeyEvent* E, bool ADown);
  TQtWindowSystem& FOwner;
};

TShiftState ShiftOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState s = 0;
  if (M & Qt::ShiftModifier) s |= ssShift;
  if (M & Qt::ControlModifier) s |= ssCtrl;
  if (M & Qt::AltModifier) s |= ssAlt;
  if (B & Qt::LeftButton) s |= ssLeft;
  if (B & Qt::RightButton) s |= ssRight;
  if (B & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

/// The virtual-key code of a Qt key; 0 for one without.
Word VirtualKey(int K) {
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return static_cast<Word>('A' + (K - Qt::Key_A));
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return static_cast<Word>('0' + (K - Qt::Key_0));
  if (K >= Qt::Key_F1 && K <= Qt::Key_F12) return static_cast<Word>(VK_F1 + (K - Qt::Key_F1));
  switch (K) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
  }
}

/// The Qt window kind and frame of a top-level window with the style bits AStyle and AExStyle: a
/// window without a caption is a pop-up (drop-down lists, menus, pickers: placed exactly where the
/// controls put it, never framed, moved or activated by the window manager); one with a caption
/// has a title, a system menu and a close button, minimise and maximise only with a sizeable frame,
/// and is a dialog unless sizeable; with a styled frame the controls paint the caption and the
/// borders, so the window manager draws none. A pop-up never takes the focus: the keyboard stays
/// with the window that opened it, which hands the keys on.
Qt::WindowFlags TopLevelFlags(Cardinal AStyle, Cardinal AExStyle) {
  Qt::WindowFlags flags;
  const bool topMost = (AExStyle & WS_EX_TOPMOST) != 0, tool = (AExStyle & WS_EX_TOOLWINDOW) != 0;
  if ((AStyle & WS_CAPTION) != WS_CAPTION) {
    flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowDoesNotAcceptFocus;
  } else {
    const bool sizeable = (AStyle & WS_THICKFRAME) != 0;
    flags = tool ? Qt::Tool : sizeable ? Qt::Window : Qt::Dialog;
    if (AExStyle & WS_EX_STYLEDFRAME) {
      // No title or buttons asked for: Qt drops the frameless hint when the min and max buttons are.
      flags |= Qt::FramelessWindowHint;
    } else {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (sizeable && !tool) flags |= Qt::WindowMinMaxButtonsHint;
    }
  }
  if (topMost) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

class TQtWindowSystem : public IWindowSystem {
 public:
  TQtWindowSystem() {
    FWake.setSingleShot(true);
    QObject::connect(&FWake, &QTimer::timeout, [this] {
      if (FHost) FHost->Wake();
    });
    // Another program took the activation, or gave it back (the timer is the connection's context,
    // so it ends with the system).
    if (QGuiApplication* app = qGuiApp)
      QObject::connect(app, &QGuiApplication::applicationStateChanged, &FWake, [this](Qt::ApplicationState AState) {
        if (FHost) FHost->ApplicationActivated(AState == Qt::ApplicationActive);
      });
    FMeasureImage.Resize(1, 1);
    FMeasure = TImageDevice::Over(FMeasureImage);
  }
  ~TQtWindowSystem() override = default;

  IWindowHost* Host() const { return FHost; }
  /// Windows being painted now (a paint inside another one counts again).
  int Painting = 0;

  String Name() const override { return u"qt"; }
  void SetHost(IWindowHost* AHost) override { FHost = AHost; }

  void CreateWindow(HWND AWindow, const TWindowSpec& S) override {
    TQtWindow* parent = Find(S.Parent);
    auto* w = new TQtWindow(*this, AWindow, parent);
    w->setObjectName(ToQString(S.Name));
    w->Style = S.Style;
    w->ExStyle = S.ExStyle;
    w->Client = S.ClientRect;
    if (!parent) {
      w->setWindowFlags(TopLevelFlags(S.Style, S.ExStyle));
      w->setWindowTitle(ToQString(S.Caption));
      // A pop-up is shown without taking the activation from its owner's window.
      if ((S.Style & WS_CAPTION) != WS_CAPTION) w->setAttribute(Qt::WA_ShowWithoutActivating);
      // An owned window stays above its owner and goes with it (the window manager's transient).
      if (TQtWindow* owner = Find(S.Owner)) {
        w->Owner = S.Owner;
        OwnBy(*w, owner->window());
      }
    }
    // A child stays hidden until the visual layer shows it: Qt would otherwise show every child
    // not hidden explicitly together with its parent, a hidden control's too.
    if (parent) w->hide();
    FWindows[AWindow] = w;
    Place(*w, S.Bounds, S.ClientRect);
  }

  void DestroyWindow(HWND AWindow) override {
    TQtWindow* w = Find(AWindow);
    if (!w) return;
    // Children's widgets go with their parent's: forget them first.
    for (auto it = FWindows.begin(); it != FWindows.end();)
      it = (it->second != w && w->isAncestorOf(it->second)) ? FWindows.erase(it) : std::next(it);
    FWindows.erase(AWindow);
    // A handler run by a paint may close the window for good: a widget Qt is painting (this one or
    // one inside it) must outlive its paint, so it goes, hidden, once Qt's events go on.
    if (Painting > 0) {
      w->hide();
      w->deleteLater();
    } else {
      delete w;
    }
  }

  void SetWindowBounds(HWND AWindow, const TRect& ABounds, const TRect& AClient) override {
    if (TQtWindow* w = Find(AWindow)) Place(*w, ABounds, AClient);
  }

  void ShowWindow(HWND AWindow, bool AVisible) override {
    TQtWindow* w = Find(AWindow);
    if (!w) return;
    // A window made for an owner stays with it (shown, Qt would give a dialog the active window,
    // none at all under a window manager that has not activated anything yet); a captioned
    // window without one goes with the active window.
    if (AVisible && w->TopLevel()) {
      if (TQtWindow* owner = Find(w->Owner)) OwnBy(*w, owner->window());
      else if ((w->Style & WS_CAPTION) == WS_CAPTION) OwnByActiveWindow(*w);
    }
    w->setVisible(AVisible);
  }

  void SetWindowText(HWND AWindow, StringView AText) override {
    if (TQtWindow* w = Find(AWindow); w && w->TopLevel()) w->setWindowTitle(ToQString(AText));
  }

  void SetFocus(HWND AWindow) override {
    if (TQtWindow* w = Find(AWindow)) {
      w->window()->activateWindow();
      w->setFocus(Qt::OtherFocusReason);
    }
  }

  void InvalidateRect(HWND AWindow, const TRect& R) override {
    if (TQtWindow* w = Find(AWindow)) w->update(w->WindowToWidget(R));
  }

  void UpdateWindow(HWND AWindow, const TRect& R) override {
    if (TQtWindow* w = Find(AWindow); w && w->isVisible()) w->repaint(w->WindowToWidget(R));
  }

  void ScrollWindow(HWND AWindow, Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip) override {
    if (TQtWindow* w = Find(AWindow)) w->scroll(ADX, ADY, w->WindowToWidget(IntersectRect(AScroll, AClip)));
  }

  void SetCaret(HWND AWindow, const TRect& R, bool AVisible) override {
    TQtWindow* w = Find(AWindow);
    if (!w) return;
    TRect old = w->Caret;
    old.Offset(w->Client.Left, w->Client.Top);
    w->update(w->WindowToWidget(old));
    w->Caret = R;
    w->CaretShown = AVisible && !R.IsEmpty();
    TRect now = R;
    now.Offset(w->Client.Left, w->Client.Top);
    w->update(w->WindowToWidget(now));
  }

  void SetScreenCursor(Integer ACursor) override {
    // The hourglass over every window while the application is busy; any other pointer gives each
    // window its own back.
    const bool wait = ACursor == -11;
    if (wait == FWaitCursor) return;
    FWaitCursor = wait;
    if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }

  void SetWindowCursor(HWND AWindow, Integer ACursor) override {
    TQtWindow* w = Find(AWindow);
    if (!w) return;
    // The controls' pointer numbers: -2 arrow, -14 horizontal split, -15 vertical split, -21 hand.
    switch (ACursor) {
      case -2: w->setCursor(Qt::ArrowCursor); break;
      case -14: w->setCursor(Qt::SplitHCursor); break;
      case -15: w->setCursor(Qt::SplitVCursor); break;
      case -21: w->setCursor(Qt::PointingHandCursor); break;
      default: w->unsetCursor(); break;
    }
  }

  bool SetWindowState(HWND AWindow, Integer AState) override {
    TQtWindow* w = Find(AWindow);
    if (!w || !w->TopLevel()) return false;
    w->RequestState(AState == 1 ? Qt::WindowMinimized : AState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
  }

  void SetWindowStyle(HWND AWindow, Cardinal AStyle, Cardinal AExStyle) override {
    TQtWindow* w = Find(AWindow);
    if (!w) return;
    w->Style = AStyle;
    w->ExStyle = AExStyle;
    if (!w->TopLevel()) return;
    // New window flags hide the window; it comes back where it was.
    const bool shown = w->isVisible();
    w->setWindowFlags(TopLevelFlags(AStyle, AExStyle));
    Place(*w, w->Bounds, w->Client);
    if (shown) w->show();
  }

  // The window manager frames captioned windows (on the offscreen platform too, so that tests see
  // the windows users see).
  bool FramesCaptionedWindows() override { return true; }

  void BeginMoveWindow(HWND AWindow) override {
    if (TQtWindow* w = Find(AWindow); w && w->TopLevel() && w->windowHandle()) w->windowHandle()->startSystemMove();
  }

  // A user's resize comes back as a size only, so the system resizes by the sides that keep the
  // window's origin; a drag of the left or top side is left to the form.
  bool BeginResizeWindow(HWND AWindow, Integer AEdges) override {
    if (AEdges & (weLeft | weTop)) return false;
    TQtWindow* w = Find(AWindow);
    if (!w || !w->TopLevel() || !w->windowHandle()) return false;
    Qt::Edges edges;
    if (AEdges & weRight) edges |= Qt::RightEdge;
    if (AEdges & weBottom) edges |= Qt::BottomEdge;
    return w->windowHandle()->startSystemResize(edges);
  }

  void ShowHint(TPoint APos, StringView AText) override {
    if (AText.empty()) QToolTip::hideText();
    else QToolTip::showText(QPoint(APos.X, APos.Y), ToQString(AText));
  }

  Cardinal TickCount() override { return static_cast<Cardinal>(FClock.elapsed()); }

  void WakeAfter(Cardinal AMilliseconds) override {
    if (!FWake.isActive() || static_cast<Cardinal>(FWake.remainingTime()) > AMilliseconds)
      FWake.start(static_cast<int>(std::min<Cardinal>(AMilliseconds, 0x7FFFFFFF)));
  }

  bool ProcessEvents(bool AWait) override {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(AWait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    return AWait;
  }

  String ClipboardText() override { return FromQString(QGuiApplication::clipboard()->text()); }
  bool HasClipboardText() override { return !QGuiApplication::clipboard()->text().isEmpty(); }
  void SetClipboardText(StringView AText) override { QGuiApplication::clipboard()->setText(ToQString(AText)); }

  static QList<QScreen*> Screens() {
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && screens.removeOne(primary)) screens.prepend(primary);
    return screens;
  }
  static QScreen* ScreenAt(Integer AIndex) {
    const QList<QScreen*> screens = Screens();
    return AIndex >= 0 && AIndex < screens.size() ? screens[AIndex] : nullptr;
  }

  TRect ScreenRect() override { return FromQRect(QGuiApplication::primaryScreen()->geometry()); }
  TRect WorkArea() override { return FromQRect(QGuiApplication::primaryScreen()->availableGeometry()); }
  Integer PixelsPerInch() override { return static_cast<Integer>(QGuiApplication::primaryScreen()->logicalDotsPerInch()); }
  /// Qt's screens are the monitors: the primary one first, the others in Qt's order.
  Integer MonitorCount() override { return static_cast<Integer>(Screens().size()); }
  TRect MonitorBounds(Integer AIndex) override {
    QScreen* screen = ScreenAt(AIndex);
    return screen ? FromQRect(screen->geometry()) : TRect{};
  }
  TRect MonitorWorkArea(Integer AIndex) override {
    QScreen* screen = ScreenAt(AIndex);
    return screen ? FromQRect(screen->availableGeometry()) : TRect{};
  }
  /// The window manager's frame lies outside the window: a form's bounds are its client area.
  TRect FrameInsets() override { return {}; }
  IPaintDevice& MeasureDevice() override { return *FMeasure; }
  std::unique_ptr<IPaintDevice> NewImageDevice(TPixelBuffer& AImage) override { return TImageDevice::Over(AImage); }


 private:
  bool FWaitCursor = false;
  static TRect FromQRect(const QRect& R) { return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }
  /// A captioned window that shows while another window of the application is active belongs to
  /// that one, as a dialog opened from a dialog does on the desktop: the window manager keeps it
  /// above its owner and treats it as the owner's dialog (transient for it), not as a window of its
  /// own. Shown with no window active, it belongs to none.
  /// Makes W transient for AOwner's window (none for null or W itself).
  static void OwnBy(TQtWindow& W, QWidget* AOwner) {
    W.winId();  // the native windows the relation is set on
    QWindow* own = W.windowHandle();
    if (!own) return;
    if (AOwner && AOwner != &W) AOwner->winId();
    QWindow* owner = AOwner && AOwner != &W ? AOwner->windowHandle() : nullptr;
    own->setTransientParent(owner != own ? owner : nullptr);
  }
  static void OwnByActiveWindow(TQtWindow& W) { OwnBy(W, QApplication::activeWindow()); }

  TQtWindow* Find(HWND AWindow) {
    auto it = FWindows.find(AWindow);
    return it == FWindows.end() ? nullptr : it->second;
  }
  void Place(TQtWindow& W, const TRect& ABounds, const TRect& AClient) {
    W.Bounds = ABounds;
    W.Client = AClient;
    if (W.TopLevel()) {
      const TPoint inset = W.Inset();
      const TSize shown = W.ShownWhole() ? TSize{ABounds.Width(), ABounds.Height()} : TSize{AClient.Width(), AClient.Height()};
      W.setGeometry(ABounds.Left + inset.X, ABounds.Top + inset.Y, shown.cx, shown.cy);
      // Only a sizeable frame lets the user change the size (and maximise); the window manager
      // sees the others as fixed.
      if (W.Style & WS_THICKFRAME) {
        W.setMinimumSize(0, 0);
        W.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      } else {
        W.setFixedSize(shown.cx, shown.cy);
      }
    } else {
      // A child's bounds are in its parent's client coordinates.
      const auto* parent = static_cast<TQtWindow*>(W.parentWidget());
      const TPoint inset = parent->Inset();
      W.setGeometry(ABounds.Left + parent->Client.Left - inset.X, ABounds.Top + parent->Client.Top - inset.Y,
                    ABounds.Width(), ABounds.Height());
    }
  }

  IWindowHost* FHost = nullptr;
  std::map<HWND, TQtWindow*> FWindows;
  QTimer FWake;
  QElapsedTimer FClock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  TPixelBuffer FMeasureImage;
  std::unique_ptr<TImageDevice> FMeasure;
};

void TQtWindow::paintEvent(QPaintEvent* E) {
  IWindowHost* host = FOwner.Host();
  QPainter painter(this);
  if (!host) {
    painter.fillRect(E->rect(), Qt::white);
    return;
  }
  TPainterDevice device(painter, E->rect(), false);
  ++FOwner.Painting;
  struct TDone {
    TQtWindowSystem& Owner;
    ~TDone() { --Owner.Painting; }
  } done{FOwner};
  const TPoint inset = Inset();
  device.SetOrigin({-inset.X, -inset.Y});
  const QRect r = E->rect();
  const TPoint tl = WidgetToWindow(r.topLeft());
  host->PaintWindow(Handle, device, {tl.X, tl.Y, tl.X + r.width(), tl.Y + r.height()});
  if (CaretShown) {
    painter.setClipping(false);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    TRect c = Caret;
    c.Offset(Client.Left, Client.Top);
    painter.fillRect(WindowToWidget(c), Qt::black);
  }
}

void TQtWindow::Mouse(QMouseEvent* E, TMouseAction AAction) {
  IWindowHost* host = FOwner.Host();
  if (!host) return;
  TMouseInput in;
  in.Action = AAction;
  in.Button = E->button() == Qt::RightButton ? mbRight : E->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
  in.Pos = WidgetToClient(E->position().toPoint());
  in.Shift = ShiftOf(E->modifiers(), E->buttons());
  host->MouseInput(Handle, in);
  E->accept();
}

void TQtWindow::wheelEvent(QWheelEvent* E) {
  IWindowHost* host = FOwner.Host();
  if (!host) return;
  TMouseInput in;
  in.Action = TMouseAction::Wheel;
  in.Pos = WidgetToClient(E->position().toPoint());
  in.Shift = ShiftOf(E->modifiers(), E->buttons());
  in.WheelDelta = E->angleDelta().y();
  host->MouseInput(Handle, in);
  E->accept();
}

bool TQtWindow::event(QEvent* E) {
  if (E->type() != QEvent::Gesture) return QWidget::event(E);
  auto* ge = static_cast<QGestureEvent*>(E);
  auto* pan = static_cast<QPanGesture*>(ge->gesture(Qt::PanGesture));
  IWindowHost* host = FOwner.Host();
  if (!pan || !host) return QWidget::event(E);
  // The pan stands where it began (its hot spot, on the screen) moved on by its offset so far.
  TMouseInput in;
  switch (pan->state()) {
    case Qt::GestureStarted: in.Action = TMouseAction::PanBegin; break;
    case Qt::GestureUpdated: in.Action = TMouseAction::Pan; break;
    case Qt::GestureFinished:
    case Qt::GestureCanceled: in.Action = TMouseAction::PanEnd; break;
    default: return QWidget::event(E);
  }
  const QPointF at = (pan->hasHotSpot() ? pan->hotSpot() : QPointF(mapToGlobal(QPoint(0, 0)))) + pan->offset();
  in.Pos = WidgetToClient(mapFromGlobal(at.toPoint()));
  host->MouseInput(Handle, in);
  ge->accept(pan);
  return true;
}

void TQtWindow::Key(QKeyEvent* E, bool ADown) {
  IWindowHost* host = FOwner.Host();
  if (!host) return;
  TShiftState shift = ShiftOf(E->modifiers(), Qt::NoButton);
  if (E->key() == Qt::Key_Backtab) shift |= ssShift;
  if (const Word vk = VirtualKey(E->key())) host->KeyInput(Handle, vk, ADown, shift);
  if (ADown)
    for (QChar c : E->text()) host->CharInput(Handle, static_cast<Char>(c.unicode()));
  E->accept();
}

void TQtWindow::leaveEvent(QEvent* E) {
  QWidget::leaveEvent(E);
  // Leaving one child for another is a move; only leaving the whole window is news.
  if (!TopLevel()) return;
  if (IWindowHost* host = FOwner.Host()) {
    TMouseInput in;
    in.Action = TMouseAction::Leave;
    host->MouseInput(Handle, in);
  }
}

void TQtWindow::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  // Only a size the user chose is news to the controls.
  if (TopLevel() && E->spontaneous())
    if (IWindowHost* host = FOwner.Host()) {
      // The host takes the client area's size: a window shown whole loses its frame and bars.
      const bool whole = ShownWhole();
      const Integer frameW = whole ? Bounds.Width() - Client.Width() : 0, frameH = whole ? Bounds.Height() - Client.Height() : 0;
      host->WindowResized(Handle, {width() - frameW, height() - frameH});
    }
}

void TQtWindow::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  // Only the window system's reports count: the state Qt sets at once on a request is no news.
  if (E->type() != QEvent::WindowStateChange || !E->spontaneous() || FStateRetries <= 0) return;
  if (InWantedState() || FStateAsked.elapsed() > StateSettleMs) return;
  // The report of an earlier request arrived after the last one: ask again once the event is done.
  --FStateRetries;
  QTimer::singleShot(0, this, [this] {
    if (!InWantedState()) ApplyWantedState();
  });
}

void TQtWindow::closeEvent(QCloseEvent* E) {
  E->ignore();
  if (IWindowHost* host = FOwner.Host()) host->CloseRequested(Handle);
}

}  // namespace

namespace {

/// The names of the platforms Qt tries, in its order, when it starts on this display: those of
/// QT_QPA_PLATFORM ("a;b", each without its ":options"), else Wayland when the session or
/// WAYLAND_DISPLAY names it, and X.
QStringList PlatformCandidates() {
  QStringList names;
  const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!chosen.isEmpty()) {
    for (const QString& entry : chosen.split(u';', Qt::SkipEmptyParts)) names << entry.section(u':', 0, 0).toLower();
    return names;
  }
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
    names << QStringLiteral("wayland");
  names << QStringLiteral("xcb");
  return names;
}

/// True when one of the folders Qt loads platform plugins from holds a plugin for APlatform (its
/// metadata read without loading it).
bool HasPlatformPlugin(const QString& APlatform) {
  QStringList folders;
  if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;
  for (const QString& path : QCoreApplication::libraryPaths()) folders << path + QStringLiteral("/platforms");
  for (const QString& folder : folders)
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData().value(u"MetaData").toObject();
      for (const auto key : meta.value(u"Keys").toArray())
        if (key.toString().compare(APlatform, Qt::CaseInsensitive) == 0) return true;
    }
  return false;
}

/// The X connection a display check opened, kept until Qt has its own: an X server that resets when
/// its last client leaves (Xvfb) would otherwise refuse Qt while it resets.
struct TDisplayProbe {
#ifdef MIRVANE_QT_XCB_PROBE
  xcb_connection_t* Connection = nullptr;
  ~TDisplayProbe() {
    if (Connection) xcb_disconnect(Connection);
  }
#endif
};

/// Why Qt could not start on APlatform; empty when it can. The X server or the Wayland compositor
/// is tried the way Qt's plugin reaches it; AProbe keeps what was opened.
QString WhyPlatformCannotStart(const QString& APlatform, TDisplayProbe& AProbe) {
  if (!HasPlatformPlugin(APlatform))
    return QStringLiteral("Qt nemá modul platformy \"%1\"").arg(APlatform);
  if (APlatform == u"xcb") {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) return QStringLiteral("DISPLAY není nastaven");
#ifdef MIRVANE_QT_XCB_PROBE
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      return QStringLiteral("displej X \"%1\" nelze otevřít (DISPLAY)").arg(display);
    }
    if (AProbe.Connection) xcb_disconnect(AProbe.Connection);
    AProbe.Connection = connection;
#else
    (void)AProbe;
#endif
  } else if (APlatform.startsWith(u"wayland")) {
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    const QString socket = QDir::isAbsolutePath(display)
                               ? display
                               : qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/") + display;
    if (!QFileInfo(socket).exists())
      return QStringLiteral("displej Waylandu \"%1\" nelze otevřít (WAYLAND_DISPLAY)").arg(display);
  }
  return {};
}

/// Why Qt's application object would not start (Qt ends the process then): no platform Qt would try
/// has its plugin and its display. Empty when one has; AProbe keeps its display open until dropped.
QString WhyNoDisplay(TDisplayProbe& AProbe) {
  QStringList reasons;
  for (const QString& platform : PlatformCandidates()) {
    const QString why = WhyPlatformCannotStart(platform, AProbe);
    if (why.isEmpty()) return {};
    reasons << why;
  }
  return QStringLiteral("displej nelze otevřít: ") + reasons.join(QStringLiteral("; "));
}

// ---------------------------------------------------------------------------------------------------
// Printing

/// The name of the printer that writes PDF files, the first of the print system's printers.
constexpr char16_t kPdfPrinterName[] = u"PDF";
/// Device pixels per inch of every document: the printable page of an A4 sheet is about 2400 pixels
/// wide.
constexpr int kPrintResolution = 300;

/// A document on a QPrinter, each page painted through a QPainter device.
class TQtPrintJob : public IPrintJob {
 public:
  /// The job, or null with AError when the printer cannot start (its file cannot be made).
  static std::unique_ptr<TQtPrintJob> Start(std::unique_ptr<QPrinter> APrinter, String& AError) {
    std::unique_ptr<TQtPrintJob> job(new TQtPrintJob(std::move(APrinter)));
    if (!job->FPainter.begin(job->FPrinter.get())) {
      AError = u"Tisk nelze zah\u00E1jit na tisk\u00E1rn\u011B " + FromQString(job->FPrinter->printerName()) +
               (job->FPrinter->outputFileName().isEmpty() ? u"" : u" do souboru " + FromQString(job->FPrinter->outputFileName()));
      return nullptr;
    }
    job->FDevice = std::make_unique<TPainterDevice>(job->FPainter, job->PageRect(), false);
    return job;
  }
  ~TQtPrintJob() override {
    FDevice.reset();
    if (FPainter.isActive()) FPainter.end();
  }

  IPaintDevice& Device() override { return *FDevice; }
  TSize PageSize() override {
    const QRect r = PageRect();
    return {r.width(), r.height()};
  }
  Integer PixelsPerInch() override { return FPrinter->resolution(); }
  bool NewPage() override {
    FDevice.reset();
    const bool next = FPrinter->newPage();
    FDevice = std::make_unique<TPainterDevice>(FPainter, PageRect(), false);
    return next;
  }
  bool End(String& AError) override {
    FDevice.reset();
    if (FPainter.end()) return true;
    AError = u"Dokument nelze dokon\u010Dit na tisk\u00E1rn\u011B " + FromQString(FPrinter->printerName());
    return false;
  }
  void Abort() override {
    FDevice.reset();
    FPrinter->abort();
    if (FPainter.isActive()) FPainter.end();
  }

 private:
  explicit TQtPrintJob(std::unique_ptr<QPrinter> APrinter) : FPrinter(std::move(APrinter)) {}
  QRect PageRect() const { return QRect(QPoint(0, 0), FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).size()); }

  std::unique_ptr<QPrinter> FPrinter;
  QPainter FPainter;
  std::unique_ptr<TPainterDevice> FDevice;
};

/// The PDF printer, then the printers the system knows (through Qt's print support).
class TQtPrintSystem : public IPrintSystem {
 public:
  std::vector<String> PrinterNames() override {
    std::vector<String> names{kPdfPrinterName};
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQString(name));
    return names;
  }
  Integer DefaultPrinter() override {
    const QString def = QPrinterInfo::defaultPrinterName();
    const QStringList names = def.isEmpty() ? QStringList() : QPrinterInfo::availablePrinterNames();
    const auto found = std::find(names.begin(), names.end(), def);
    return found == names.end() ? 0 : static_cast<Integer>(found - names.begin()) + 1;
  }
  std::unique_ptr<IPrintJob> BeginJob(Integer AIndex, StringView ATitle, StringView AFileName, String& AError) override {
    std::unique_ptr<QPrinter> printer;
    if (AIndex == 0) {
      if (AFileName.empty()) {
        AError = u"Tisk\u00E1rna PDF pot\u0159ebuje jm\u00E9no souboru";
        return nullptr;
      }
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
      const QStringList names = QPrinterInfo::availablePrinterNames();
      if (AIndex < 1 || AIndex > names.size()) {
        AError = u"Tisk\u00E1rna " + IntText(AIndex) + u" nen\u00ED k dispozici";
        return nullptr;
      }
      printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(names[AIndex - 1]), QPrinter::HighResolution);
    }
    printer->setResolution(kPrintResolution);
    printer->setDocName(ToQString(ATitle));
    if (!AFileName.empty()) printer->setOutputFileName(ToQString(AFileName));
    return TQtPrintJob::Start(std::move(printer), AError);
  }

 private:
  static String IntText(Integer AValue) { return FromQString(QString::number(AValue)); }
};

/// Qt's message handler before KeepQtNotesQuiet.
QtMessageHandler gQtMessages = nullptr;

/// Drops Qt's debug, info and warning messages; critical and fatal ones go on to Qt's handler.
void KeepQtNotesQuiet(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AType == QtDebugMsg || AType == QtInfoMsg || AType == QtWarningMsg) return;
  if (gQtMessages)
    gQtMessages(AType, AContext, AText);
  else
    std::fprintf(stderr, "%s\n", qFormatLogMessage(AType, AContext, AText).toLocal8Bit().constData());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vcl::IWindowSystem* MirvaneCreateWindowSystem(char* AError,
                                                                                                 int AErrorSize) {
  try {
    if (!QCoreApplication::instance()) {
      // Qt's notes go to the process's stderr, which is the user's terminal (every start without
      // XDG_RUNTIME_DIR told of it): they are kept off it unless Qt's logging is asked for.
      static const bool quiet = qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
      static const QtMessageHandler before = quiet ? qInstallMessageHandler(KeepQtNotesQuiet) : nullptr;
      gQtMessages = before;
      // Qt ends the process when its application object finds no display: that is told instead.
      TDisplayProbe probe;
      if (const QString why = WhyNoDisplay(probe); !why.isEmpty()) {
        if (AError && AErrorSize > 0) std::snprintf(AError, static_cast<size_t>(AErrorSize), "%s", why.toUtf8().constData());
        return nullptr;
      }
      // The application object lives to the end of the process, like the plugin.
      static int argc = 1;
      static char name[] = "mirvane";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    return new TQtWindowSystem();
  } catch (const std::exception& e) {
    if (AError && AErrorSize > 0) std::snprintf(AError, static_cast<size_t>(AErrorSize), "%s", e.what());
  } catch (...) {
    if (AError && AErrorSize > 0) std::snprintf(AError, static_cast<size_t>(AErrorSize), "%s", "unknown error");
  }
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) vcl::IPrintSystem* MirvaneCreatePrintSystem(char* AError,
                                                                                               int AErrorSize) {
  // Qt's painting of documents needs its application object, which the window system made.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (AError && AErrorSize > 0)
      std::snprintf(AError, static_cast<size_t>(AErrorSize), "%s", "okenn\u00ED syst\u00E9m nen\u00ED spu\u0161t\u011Bn");
    return nullptr;
  }
  return new TQtPrintSystem();
}
