/*
 * Builds the About dialog from facts about the machine. readSystemInfo gathers the user's name
 * from the password database, an organization from the program's settings, the system name and
 * release from an os-release style file, the kernel release and the total memory. The constructor
 * creates labels at fixed positions and fills them through FormCreate. layOutLines then restacks
 * them by the height their fonts really need and grows the box. Every label and the separator send
 * their events through eventFilter, which recolours and opens the two link labels and closes the
 * box on most other clicks.
 */
#include "app/AboutBox.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "app/AppGlobals.h"
#include "app/Artwork.h"

namespace vtl {

namespace {

// Builds a font that falls back through the given families in order, sized in pixels rather than
// points.
QFont fontOf(const QStringList& families, int px, bool bold = false) {
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

const QStringList kSans = {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("WenQuanYi Micro Hei")};
const QStringList kArial = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
const QStringList kSong = {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")};

// Returns the value of the first "key=" line, with one surrounding pair of quotes removed, so
// NAME="Example OS" gives Example OS. It returns empty when the file cannot be opened or has no
// such line.
QString osReleaseValue(const QString& path, const QString& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // The '=' stops a key such as VERSION from matching a VERSION_ID line.
        if (!line.startsWith(key + QLatin1Char('='))) continue;
        QString v = line.mid(key.size() + 1);
        // Quotes are stripped only when the first and last characters are the same quote
        // character; a lone or mismatched quote is kept as part of the value.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

}  // namespace

// A field stays empty, and the memory stays 0, when its source is unavailable. The kernel release
// gets a leading space so FormCreate can append it right after the release number.
SystemInfo readSystemInfo(const QString& osReleasePath) {
    SystemInfo info;
    if (const passwd* pw = ::getpwuid(::getuid())) {
        // The full name is the first comma-separated field of the comment.
        const QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
        // Falls back to the login name when the full-name field is blank or only spaces.
        info.owner = gecos.trimmed().isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : gecos.trimmed();
    }
    QSettings settings(QStringLiteral("Vistranel"), QStringLiteral("vistranel"));
    info.organization = settings.value(QStringLiteral("RegisteredOrganization")).toString();
    info.version = osReleaseValue(osReleasePath, QStringLiteral("NAME"));
    info.versionNumber = osReleaseValue(osReleasePath, QStringLiteral("VERSION_ID"));
    utsname u{};
    if (::uname(&u) == 0) info.subVersionNumber = QStringLiteral(" ") + QString::fromLocal8Bit(u.release);
    // Total memory is the page count times the page size: 2,000,000 pages of 4096 bytes give
    // 8,192,000,000 bytes. The multiplication is done in 64 bits so it cannot overflow a 32-bit
    // long.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        info.totalMemoryBytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    return info;
}

// A function-local static, so one hook is shared by every About box; while it is empty, links go
// to QDesktopServices.
std::function<void(const QString&)>& TfrmAbout::openLinkHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// The geometry set here is the designed layout; layOutLines later replaces the text rows'
// positions and may enlarge the fixed size.
TfrmAbout::TfrmAbout(QWidget* parent, const SystemInfo& info) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于。。。"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(503, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));  // info-tip background
    setPalette(pal);
    setFont(fontOf(kSans, 15));

    // Each widget made through this helper gets the dialog as its event filter, so its clicks,
    // hovers, focus changes and keys reach eventFilter.
    auto label = [this](const QString& name, QRect geo) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(geo);
        l->installEventFilter(this);
        return l;
    };
    Image1 = label(QStringLiteral("Image1"), QRect(8, 8, 97, 96));
    Image1->setPixmap(QPixmap::fromImage(artwork::aboutPicture()));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(QStringLiteral("Vistranel 图标"));
    Label1 = label(QStringLiteral("Label1"), QRect(116, 8, 370, 22));
    Label1->setFont(fontOf({QStringLiteral("STXinwei"), QStringLiteral("华文新魏"), QStringLiteral("WenQuanYi Micro Hei")}, 16, true));
    LblVersion = label(QStringLiteral("LblVersion"), QRect(116, 32, 370, 18));
    LblVersion->setText(QStringLiteral("版本 1.0.1β(Build 0006)"));
    LblVersion->setFont(fontOf(kSong, 12, true));
    LblVersion->setStyleSheet(QStringLiteral("color: rgb(0,0,128);"));
    AInfoOwner = label(QStringLiteral("AInfoOwner"), QRect(116, 52, 370, 18));
    AInfoOrg = label(QStringLiteral("AInfoOrg"), QRect(116, 70, 370, 18));
    LblProductId = label(QStringLiteral("LblProductId"), QRect(116, 90, 370, 16));
    LblProductId->setText(QStringLiteral("Product ID: VTL-1001-0006-LX"));
    LblProductId->setFont(fontOf(kArial, 11));
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setGeometry(116, 108, 370, 4);
    Bevel1->installEventFilter(this);
    AInfoWindows = label(QStringLiteral("AInfoWindows"), QRect(116, 114, 370, 18));
    AInfoWindows->setFont(fontOf(kArial, 12));
    LblMemoryis = label(QStringLiteral("LblMemoryis"), QRect(116, 134, 370, 18));
    LblMemoryis->setText(QStringLiteral("可用物理内存："));
    Label5 = label(QStringLiteral("Label5"), QRect(116, 154, 370, 18));
    Label5->setText(QStringLiteral("https://vistranel.example.org"));
    Label4 = label(QStringLiteral("Label4"), QRect(116, 172, 370, 18));
    Label4->setText(QStringLiteral("https://ombrel.example.org/support"));
    for (QLabel* l : {Label4, Label5}) {
        l->setFont(fontOf(kSans, 15));
        l->setStyleSheet(QStringLiteral("color: rgb(0,128,0);"));
        l->setCursor(Qt::PointingHandCursor);
        l->setAttribute(Qt::WA_Hover);
        // Reachable without a mouse: Tab to the link, Enter or Space opens it.
        l->setFocusPolicy(Qt::StrongFocus);
        l->setAccessibleDescription(QStringLiteral("网址; 按回车打开"));
        l->setToolTip(QStringLiteral("打开 %1").arg(l->text()));
    }
    // Tab visits the web site link before the support link, matching their top-to-bottom order.
    setTabOrder(Label5, Label4);
    // The logo takes the bottom 59 pixels of the designed 240-pixel height; layOutLines moves it
    // down if the box grows.
    ImgLogo = label(QStringLiteral("ImgLogo"), QRect(0, 240 - 59, 503, 59));
    ImgLogo->setPixmap(QPixmap::fromImage(artwork::aboutLogo()));
    ImgLogo->setScaledContents(true);
    ImgLogo->setAccessibleName(QStringLiteral("Vistranel Ombrel 标志"));

    // FormCreate must run before layOutLines, because each row's height comes from its sizeHint,
    // which depends on the text just set.
    FormCreate(info);
    layOutLines();
}

// Stacks the rows from y = 8 with 1-pixel gaps; the separator keeps 4 pixels. For example, nine
// text rows needing 18 pixels each end at y = 8 + 9×19 + 5 = 184. The height is then max(240, 184
// + 2 + 59) = 245, so the box grows by 5 pixels and the logo moves to y = 186.
void TfrmAbout::layOutLines() {
    // The designed rows assume the Windows fonts; with the fonts at hand each line gets
    // the height its text needs, and the box grows rather than let the logo cover a link.
    constexpr int kLeft = 116, kRight = 8, kGap = 1, kWidth = 503;
    int y = 8;
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, LblVersion, AInfoOwner, AInfoOrg, LblProductId, Bevel1,
                                                      AInfoWindows, LblMemoryis, Label5, Label4}) {
        const int h = w == Bevel1 ? 4 : std::max(w->sizeHint().height(), w->fontMetrics().height());
        w->setGeometry(kLeft, y, kWidth - kLeft - kRight, h);
        y += h + kGap;
    }
    const int height = std::max(240, y + 2 + 59);
    setFixedSize(kWidth, height);
    ImgLogo->setGeometry(0, height - 59, kWidth, 59);
}

// Memory is shown in whole kilobytes, truncated, so 8,192,000,000 bytes shows as 8000000KB.
void TfrmAbout::FormCreate(const SystemInfo& info) {
    AInfoOwner->setText(info.owner);
    AInfoOrg->setText(info.organization);
    AInfoWindows->setText(info.version + QStringLiteral("  ") + info.versionNumber + info.subVersionNumber);
    LblMemoryis->setText(QStringLiteral("物理内存总量：") + QString::number(info.totalMemoryBytes / 1024) +
                         QStringLiteral("KB"));
    Label1->setText(app::kApplicationTitle);
}

void TfrmAbout::BtnOKClick() { accept(); }

// Serves both links: it opens the label's text as a URL, or passes that text to the hook when one
// is set.
void TfrmAbout::Label4Click(QLabel* label) {
    if (openLinkHook()) openLinkHook()(label->text());
    else QDesktopServices::openUrl(QUrl(label->text()));
}

// The link turns red while hovered or focused from the keyboard, and returns to its designed green
// on leave.
void TfrmAbout::Label5MouseEnter(QLabel* label) { label->setStyleSheet(QStringLiteral("color: rgb(255,0,0);")); }
void TfrmAbout::Label5MouseLeave(QLabel* label) { label->setStyleSheet(QStringLiteral("color: rgb(0,128,0);")); }

// Only the two link labels react to hover, focus and keys. Returning true marks a click or key as
// handled, so the watched widget gets no further processing of it.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    auto* l = qobject_cast<QLabel*>(watched);
    const bool link = l && (l == Label4 || l == Label5);
    if (link && event->type() == QEvent::Enter) Label5MouseEnter(l);
    if (link && event->type() == QEvent::Leave) Label5MouseLeave(l);
    // Focus moved there with the keyboard shows like the mouse's hover; the focus the box
    // gives its first link on opening does not, so the links open green as designed.
    if (link && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason) Label5MouseEnter(l);
    }
    if (link && event->type() == QEvent::FocusOut) Label5MouseLeave(l);
    // Enter, Return or Space on a focused link opens it, just like a left click does.
    if (link && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Label4Click(l);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (link) {
            Label4Click(l);
            return true;
        }
        // These close the box; Label1, Image1 and Bevel1 do nothing.
        if (watched == ImgLogo || watched == LblVersion || watched == AInfoOwner || watched == AInfoOrg ||
            watched == LblProductId || watched == AInfoWindows || watched == LblMemoryis) {
            BtnOKClick();
            return true;
        }
        // These presses are swallowed so they cannot pass on to the dialog's own mousePressEvent,
        // which would close the box.
        if (watched == Label1 || watched == Image1 || watched == Bevel1) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A left click on the bare background closes the dialog; the base handler still runs for every
// button.
void TfrmAbout::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) BtnOKClick();  // a click on the background
    QDialog::mousePressEvent(e);
}

// Modal: exec blocks until the box closes. The box lives on the stack and reads fresh system facts
// through the constructor's default argument.
void ShowAboutBox(QWidget* parent) {
    TfrmAbout box(parent);
    box.exec();
}

}  // namespace vtl
