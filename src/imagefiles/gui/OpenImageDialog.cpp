/*
 * Builds the open dialog on Qt's widget-based file dialog, adds a preview column beside its grid
 * and previews each file the user highlights. Each highlighted path goes through showPreviewOf,
 * which decodes it with TImageIO, hands the picture to a TPreviewPane and writes its size into a
 * label. The accepted file is caught from fileSelected into fileName_, which Execute clears before
 * each run and then checks.
 */
#include "imagefiles/gui/OpenImageDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "imagefiles/gui/DialogFilters.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/gui/PreviewPane.h"
#include "core/gui/QtImage.h"

namespace vtl {

TOpenImageDialog::TOpenImageDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("OpenImageDialog1"));
    setWindowTitle(QStringLiteral("打开"));
    // Non-native, so the labels, sidebar, layout and object names used below exist as Qt widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is allowed: the document then opens blank.
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(qtNameFilters(QString::fromUtf8(kOpenImageFilter)));
    setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
    setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("打开"));
    setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    setSidebarUrls({});
    // The sidebar is looked up by Qt's object name; if it is not found, nothing is hidden.
    if (QWidget* sidebar = findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("previewBox"));
    box->setMinimumWidth(220);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    pane_ = new TPreviewPane(box);
    pane_->setObjectName(QStringLiteral("previewPane"));
    info_ = new QLabel(box);
    info_->setObjectName(QStringLiteral("previewInfo"));
    info_->setAlignment(Qt::AlignCenter);
    col->addWidget(pane_, 1);
    col->addWidget(info_);
    // The preview box becomes a new last column spanning every row; it is only placed when the
    // dialog's layout is a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(box, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &TOpenImageDialog::showPreviewOf);
    connect(this, &QFileDialog::fileSelected, this, [this](const QString& f) { fileName_ = f; });
}

bool TOpenImageDialog::Execute() {
    // Cleared first so that a name caught in an earlier run cannot make a cancelled run look
    // successful.
    fileName_.clear();
    return exec() == QDialog::Accepted && !fileName_.isEmpty();
}

QString TOpenImageDialog::previewText() const { return info_->text(); }

void TOpenImageDialog::showPreviewOf(const QString& path) {
    // Cleared before any check, so a folder, a missing file or a failed decode leaves a blank pane
    // rather than the previous picture.
    pane_->setPicture(QImage());
    info_->clear();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile()) return;
    if (fi.size() > kMaxPreviewFileBytes) {
        info_->setText(QStringLiteral("文件太大, 不预览"));
        return;
    }
    TImageIO io;
    TImageBuffer picture;
    try {
        // Formats without a reader (AVI, DICOM) show nothing.
        if (!io.LoadFromFile(QFile::encodeName(path).toStdString(), picture) || picture.empty()) return;
    } catch (const std::exception&) {
        // A decoder that throws shows this message; one that returns false or an empty picture
        // shows nothing.
        info_->setText(QStringLiteral("无法预览"));
        return;
    }
    pane_->setPicture(qt::toQImage(picture, QRect(), qt::Alpha::Drop));
    // For example, a 640 by 480 24-bit picture reads "640 x 480 x 24 bit".
    info_->setText(QStringLiteral("%1 x %2 x %3 bit").arg(picture.width()).arg(picture.height()).arg(picture.bitsPerPixel()));
}

}  // namespace vtl
