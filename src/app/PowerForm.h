#pragma once
// The login form. Creating it opens the user database and fills the user
// list; start-up keeps it hidden for the whole run.

#include "app/UserDatabase.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtl {

class Tfrmpower : public QDialog {
    Q_OBJECT

public:
    // Throws std::runtime_error (vtl::DatabaseError) with the engine's text
    // when the database or the table "power" cannot be opened.
    explicit Tfrmpower(QWidget* parent = nullptr,
                       const std::vector<std::string>& sessionKeys = vtl::sessionKeys());
    ~Tfrmpower() override;

    // Exit codes handed to endApplication.
    static constexpr int kExitCancelled = 0;
    static constexpr int kExitTooManyAttempts = 1;
    // Wrong passwords allowed before the application is ended.
    static constexpr int kMaxWrongAttempts = 3;

    // Ends the application; by default leaves the event loops, or the process
    // when none runs. Replaceable so tests can watch it.
    std::function<void(int exitCode)> endApplication;
    // Shows one of the form's messages; by default a modal message box.
    std::function<void(const QString& text)> showMessage;
    // Work factor of the hashes the form stores; each hash carries its own.
    int passwordIterations = vtl::kPasswordIterations;

    // The name of the user who passed the check; empty until then.
    const QString& userName() const { return m_userName; }
    int attempts() const { return m_attempts; }
    // Row of the table record the form is on, if any.
    std::optional<std::int64_t> currentRecord() const { return m_current; }

    QComboBox* UserComboBox1 = nullptr;  // user names from the table
    QLineEdit* PasswordEdit1 = nullptr;  // the password
    QPushButton* OkButton1 = nullptr;  // check the password
    QPushButton* CancelButton1 = nullptr;  // give up

public slots:
    void OkButton1Click();
    void CancelButton1Click();
    void UserComboBox1Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void PasswordEdit1KeyPress(QKeyEvent* event);
    void checkPassword();
    // Moves to the first record named `name`; stays put when there is none.
    void locate(const QString& name);

    vtl::TUserDatabase m_db;
    std::optional<std::int64_t> m_current;
    int m_attempts = 0;
    QString m_userName;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
};

}  // namespace vtl
