#pragma once
// The report preview: pages drawn by the report's renderer, only those in view, with page
// navigation, zoom, "Print" (the system print dialog) and "Save as PDF" (a file dialog). Pages
// are counted ahead while the screen is open, with a progress bar and "Cancel".

#include "reports/report.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace reports_ui {

// The preview's dialogs, replaceable in tests.
class PreviewServices {
public:
    virtual ~PreviewServices() = default;
    // The system print dialog over `printer`; false when the user cancelled.
    virtual bool print_dialog(QPrinter& printer, QWidget* parent);
    // The file to save the PDF in; empty when the user cancelled.
    virtual QString save_file_name(QWidget* parent, const QString& suggested);
};

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // `printer` preselects the print dialog's printer (the program's `preview_printer`).
    ReportPreview(reports::Report& report, const QString& caption, const QString& printer = {},
                  PreviewServices* services = nullptr, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Opens the screen modally and returns when it is closed.
    int run();

    int current_page() const; // 0-based
    void go_to_page(int index);
    // Zoom in percent of the page's printed size on a 96 dpi screen; 0 fits the width.
    void set_zoom(int percent);
    int zoom() const { return zoom_; }
    // Pages drawn since the screen opened (each drawn page counts once per drawing).
    int pages_drawn() const;
    bool counting() const;

    void print();
    void save_as_pdf();

Q_SIGNALS:
    void pagination_finished();

private:
    void count_ahead();
    void update_controls();
    bool step_progress(qint64 done, qint64 total);
    // Runs a long output with the progress bar, "Cancel" stopping it.
    bool write_out(const std::function<bool(const reports::Progress&)>& write);

    reports::Report& report_;
    QString printer_;
    PreviewServices* services_;
    std::unique_ptr<PreviewServices> own_services_;
    PageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
    QLabel* of_pages_ = nullptr;
    QComboBox* zoom_box_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* counter_ = nullptr;
    QWidget* toolbar_ = nullptr;
    int zoom_ = 0; // opens at the page's width, as its view does
    bool cancelled_ = false;
    bool writing_ = false;
    bool stop_writing_ = false;
};

} // namespace reports_ui
