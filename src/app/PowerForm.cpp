#include "app/PowerForm.h"

#include "app/AppGlobals.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>

#include <cstdlib>
#include <exception>

namespace vtl {

namespace {

const char* const kWrongPassword = "密码错误,请从新输入!";
const char* const kTooManyAttempts = "超过密码错误次数限制!";

// The designed client area and control places.
constexpr int kClientWidth = 205;
constexpr int kClientHeight = 92;

void defaultEndApplication(int exitCode)
{
    if (!QCoreApplication::instance()) std::exit(exitCode);
    // exit() leaves every running loop (a modal exec of this form among them);
    // the queued call ends the main loop too when it has not started yet.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
        Qt::QueuedConnection);
}

}  // namespace

Tfrmpower::Tfrmpower(QWidget* parent, const std::vector<std::string>& sessionKeys)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_db(vtl::TUserDatabase::open(sessionKeys))
{
    setObjectName(QStringLiteral("frmpower"));
    setWindowTitle(QStringLiteral("登入"));
    setFixedSize(kClientWidth, kClientHeight);

    m_userLabel = new QLabel(QStringLiteral("用户:"), this);
    m_userLabel->setGeometry(10, 10, 40, 22);
    UserComboBox1 = new QComboBox(this);
    UserComboBox1->setObjectName(QStringLiteral("UserComboBox1"));
    UserComboBox1->setEditable(true);
    // Enter in the box must not add the typed text to the user list.
    UserComboBox1->setInsertPolicy(QComboBox::NoInsert);
    UserComboBox1->setGeometry(52, 10, 143, 22);
    m_userLabel->setBuddy(UserComboBox1);

    m_passwordLabel = new QLabel(QStringLiteral("密码:"), this);
    m_passwordLabel->setGeometry(10, 36, 40, 22);
    PasswordEdit1 = new QLineEdit(this);
    PasswordEdit1->setObjectName(QStringLiteral("PasswordEdit1"));
    PasswordEdit1->setEchoMode(QLineEdit::Password);
    PasswordEdit1->setGeometry(52, 36, 143, 22);
    PasswordEdit1->installEventFilter(this);
    m_passwordLabel->setBuddy(PasswordEdit1);

    OkButton1 = new QPushButton(QStringLiteral("确定"), this);
    OkButton1->setObjectName(QStringLiteral("OkButton1"));
    OkButton1->setGeometry(30, 63, 68, 24);
    CancelButton1 = new QPushButton(QStringLiteral("放弃"), this);
    CancelButton1->setObjectName(QStringLiteral("CancelButton1"));
    CancelButton1->setGeometry(108, 63, 68, 24);
    // Enter is handled by the password box alone; a default button would
    // check the password a second time.
    OkButton1->setAutoDefault(false);
    CancelButton1->setAutoDefault(false);

    endApplication = defaultEndApplication;
    showMessage = [this](const QString& text) {
        QMessageBox::information(isVisible() ? this : nullptr, vtl::applicationTitle(), text);
    };

    connect(OkButton1, &QPushButton::clicked, this, &Tfrmpower::OkButton1Click);
    connect(CancelButton1, &QPushButton::clicked, this, &Tfrmpower::CancelButton1Click);

    FormCreate();
    // Connected after loading, so filling the list does not move the record.
    connect(UserComboBox1, &QComboBox::currentTextChanged, this, &Tfrmpower::UserComboBox1Change);
}

Tfrmpower::~Tfrmpower() = default;

void Tfrmpower::FormCreate()
{
    const std::vector<vtl::UserRecord> records = m_db.records();
    for (const vtl::UserRecord& r : records)
        if (r.name) UserComboBox1->addItem(QString::fromStdString(*r.name));
    UserComboBox1->setCurrentIndex(UserComboBox1->count() > 0 ? 0 : -1);
    // Walking the table to its end leaves it on the last record.
    if (!records.empty()) m_current = records.back().rowid;
}

void Tfrmpower::locate(const QString& name)
{
    if (auto r = m_db.findByName(name.toStdString())) m_current = r->rowid;
}

void Tfrmpower::UserComboBox1Change()
{
    try {
        locate(UserComboBox1->currentText());
    } catch (const std::exception& e) {
        showMessage(QString::fromStdString(e.what()));
    }
}

void Tfrmpower::OkButton1Click()
{
    // A failing database ends the attempt with its message, as any command's error would.
    try {
        checkPassword();
    } catch (const std::exception& e) {
        showMessage(QString::fromStdString(e.what()));
    }
}

void Tfrmpower::checkPassword()
{
    ++m_attempts;
    locate(UserComboBox1->currentText());
    const std::optional<vtl::UserRecord> rec = m_current ? m_db.record(*m_current) : std::nullopt;
    const std::string stored = rec && rec->pwd ? *rec->pwd : std::string();
    const std::string typed = PasswordEdit1->text().toStdString();
    // An empty stored password means none is set: only an empty entry equals it.
    const bool equal = stored.empty() ? typed.empty() : vtl::verifyPassword(typed, stored);

    if (equal) {
        m_userName = rec && rec->name ? QString::fromStdString(*rec->name) : QString();
        // An empty record "takes" the typed text here, which is empty too: nothing to store.
        accept();
        return;
    }
    m_userName.clear();
    if (m_attempts <= kMaxWrongAttempts) {
        showMessage(QString::fromUtf8(kWrongPassword));
        return;
    }
    showMessage(QString::fromUtf8(kTooManyAttempts));
    if (rec && stored.empty()) {
        // Stored as a hash, never in the clear. Ending goes ahead even if it cannot be written.
        try {
            m_db.setStoredPassword(rec->rowid, vtl::hashPassword(typed, passwordIterations));
        } catch (const std::exception& e) {
            showMessage(QString::fromStdString(e.what()));
        }
    }
    endApplication(kExitTooManyAttempts);
}

void Tfrmpower::CancelButton1Click() { endApplication(kExitCancelled); }

void Tfrmpower::PasswordEdit1KeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) OkButton1Click();
}

bool Tfrmpower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PasswordEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            PasswordEdit1KeyPress(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmpower::showEvent(QShowEvent* event)
{
    // Centred on the main window, which is the active one when the form is shown.
    const QWidget* over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (over && over != this && !event->spontaneous())
        move(over->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(event);
}

}  // namespace vtl
