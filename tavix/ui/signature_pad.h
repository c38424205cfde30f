#pragma once
// Our signature pad: takes strokes from a pen tablet, a touch screen or a mouse and writes them
// as an image. Its members carry the names the signature screen has always used with a pad
// maker's control (TabletState, ClearTablet, writeImageFile...), so the screen reads the same.

#include <QImage>
#include <QInputDevice>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <vector>

namespace tavix::ui {

class SignaturePad : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int SigCompressionMode READ SigCompressionMode WRITE setSigCompressionMode)
    Q_PROPERTY(int TabletState READ TabletState WRITE setTabletState)
    Q_PROPERTY(int JustifyMode READ JustifyMode WRITE setJustifyMode)
    Q_PROPERTY(int ImageXSize READ ImageXSize WRITE setImageXSize)
    Q_PROPERTY(int ImageYSize READ ImageYSize WRITE setImageYSize)
    Q_PROPERTY(int ImagePenWidth READ ImagePenWidth WRITE setImagePenWidth)
    Q_PROPERTY(int imageFileFormat READ imageFileFormat WRITE setimageFileFormat)
public:
    explicit SignaturePad(QWidget* parent = nullptr);

    // Strokes are kept as drawn, never compressed; the mode is kept for the screen's sake.
    int SigCompressionMode() const { return compression_mode_; }
    void setSigCompressionMode(int mode) { compression_mode_ = mode; }
    // 1 captures strokes, 0 ignores the pen (a stroke in progress ends).
    int TabletState() const { return tablet_state_; }
    void setTabletState(int state);
    // 5 zooms the signature to fill the image, centred; any other value maps the pad's whole
    // area onto the image.
    int JustifyMode() const { return justify_mode_; }
    void setJustifyMode(int mode) { justify_mode_ = mode; }
    int ImageXSize() const { return image_x_; }
    void setImageXSize(int pixels) { image_x_ = pixels; }
    int ImageYSize() const { return image_y_; }
    void setImageYSize(int pixels) { image_y_ = pixels; }
    int ImagePenWidth() const { return pen_width_; }
    void setImagePenWidth(int pixels) { pen_width_ = pixels; }
    // 3 is JPEG, the only format written.
    int imageFileFormat() const { return file_format_; }
    void setimageFileFormat(int format) { file_format_ = format; }

    void ClearTablet();
    int NumberOfTabletPoints() const;
    // The signature as the image settings say: black ink on white.
    QImage image() const;
    // Writes image() to `path` in one piece (never a half-written file); false on failure.
    bool writeImageFile(const QString& path) const;

    QSize sizeHint() const override { return {500, 150}; }

Q_SIGNALS:
    void strokes_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    bool event(QEvent* event) override;

private:
    void begin_stroke(QPointF at);
    void extend_stroke(QPointF at);
    void end_stroke();

    std::vector<std::vector<QPointF>> strokes_;
    bool drawing_ = false;
    int compression_mode_ = 0;
    int tablet_state_ = 0;
    int justify_mode_ = 0;
    int image_x_ = 500;
    int image_y_ = 150;
    int pen_width_ = 8;
    int file_format_ = 3;
};

// True when one of `devices` is a pen tablet or a touch screen.
bool has_signature_device(const QList<const QInputDevice*>& devices);

// Whether this station can take signatures: the station setting (TAVIX_SIGNATURE_PAD) or else
// the input devices the system reports now. Asked afresh on every call, so a tablet plugged in
// while the station runs counts at the next refresh.
bool topaz_installed();

} // namespace tavix::ui
