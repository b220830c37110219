#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QFrame;

namespace vtl {

// What the About box shows of the machine. Read from the Linux counterparts
// of the values a Windows build finds in the registry.
struct SystemInfo {
    QString owner;             // RegisteredOwner: the user's full name, or the login name
    QString organization;      // RegisteredOrganization: the program's settings value
    QString version;           // "Version": the system's name
    QString versionNumber;     // "VersionNumber": its release
    QString subVersionNumber;  // "SubVersionNumber": the kernel release
    std::uint64_t totalMemoryBytes = 0;
};

SystemInfo readSystemInfo(const QString& osReleasePath = QStringLiteral("/etc/os-release"));

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr, const SystemInfo& info = readSystemInfo());

    QLabel* Label1 = nullptr;  // the program title
    QLabel* LblVersion = nullptr;
    QLabel* AInfoOwner = nullptr;
    QLabel* AInfoOrg = nullptr;
    QLabel* LblProductId = nullptr;
    QFrame* Bevel1 = nullptr;  // the separating line
    QLabel* AInfoWindows = nullptr;
    QLabel* LblMemoryis = nullptr;
    QLabel* Label4 = nullptr;  // support link
    QLabel* Label5 = nullptr;  // web site link
    QLabel* Image1 = nullptr;  // the program picture
    QLabel* ImgLogo = nullptr;

    // Opens a link; tests replace it.
    static std::function<void(const QString&)>& openLinkHook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void FormCreate(const SystemInfo& info);
    void layOutLines();
    void BtnOKClick();
    void Label4Click(QLabel* label);
    void Label5MouseEnter(QLabel* label);
    void Label5MouseLeave(QLabel* label);
};

void ShowAboutBox(QWidget* parent);

}  // namespace vtl
