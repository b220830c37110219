/*
 * Builds a fixed 465x415 frameless splash window at a fixed screen position. A centred logo from
 * the program's artwork fills the client area, text labels with see-through backgrounds sit on it,
 * and a 2-pixel black frame lies over everything. The labels are public members, so start-up code
 * can reach them after construction.
 */
#include "app/SplashForm.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>

#include "app/Artwork.h"

namespace vtl {

namespace {

// Qt tries the listed families in order and uses the first one installed, so the text still
// renders when the first family is missing.
QFont songti(int px, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The translucent background lets the logo show around the text; the caller sets the font and
// position.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

}  // namespace

// Later siblings are drawn above earlier ones: the logo first, then the labels, then the frame,
// and Label2 last.
TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmSplash"));
    setAccessibleName(QStringLiteral("Vistranel 启动画面"));
    setFixedSize(465, 415);
    move(260, 169);
    setCursor(Qt::WaitCursor);
    // The white window colour fills whatever the logo picture leaves uncovered.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setGeometry(0, 0, 465, 415);
    ImgLogo->setAlignment(Qt::AlignCenter);
    ImgLogo->setPixmap(QPixmap::fromImage(artwork::splashLogo()));

    Label3 = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Ombrel 医学影像系列"));
    Label3->setFont(songti(21, true));
    Label3->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    Label3->move(16, 12);
    Label3->adjustSize();

    Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("通用版            "));
    Label4->setFont(songti(12));
    Label4->move(16, 392);
    Label4->adjustSize();

    LblState = makeLabel(this, QStringLiteral("LblState"), QStringLiteral("系统启动中..."));
    LblState->setFont(songti(12));
    LblState->setStyleSheet(QStringLiteral("color: rgb(0,0,160);"));
    // The size must be known before centring. For example, an 80x14 label lands at (144, 386).
    LblState->adjustSize();
    // (184, 393) is the caption's centre.
    LblState->move(184 - LblState->width() / 2, 393 - LblState->height() / 2);

    // Shape1: a 2-pixel frame round the client area, transparent inside.
    auto* shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setGeometry(0, 0, 465, 415);
    shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 2px solid black; background: transparent; }"));
    // The full-size frame passes clicks through to the widgets beneath it.
    shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral(" "));
    Label2->setFont(songti(24, true));
    Label2->move(16, 360);
}

// Only forwards to QWidget, so the look comes from the palette and the child widgets.
void TFrmSplash::paintEvent(QPaintEvent* e) { QWidget::paintEvent(e); }

}  // namespace vtl
