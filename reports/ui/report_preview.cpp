#include "reports/ui/report_preview.h"

#include "reports/output.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace reports_ui {
namespace {

// In pixels at any zoom. It is also the margin above the first page and the least margin at the
// sides.
constexpr int page_gap = 16;
// The density that 100 percent stands for, whatever the monitor: a page 612 points wide becomes
// 612 * 96 / 72 = 816 pixels.
constexpr int screen_dpi = 96;
// Rows counted per tick of the run-ahead; small enough to keep the screen responsive.
constexpr qint64 rows_per_tick = 20000;
// A count of images, because each one enters the QCache at the default cost of 1.
constexpr int cached_pages = 6;

} // namespace

// The dialog works on `printer` itself, so the user's choices reach the caller through the
// reference.
bool PreviewServices::print_dialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PreviewServices::save_file_name(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save as PDF"), suggested,
                                        QStringLiteral("PDF files (*.pdf)"));
}

// The pages one under the other; only those in the viewport are drawn, each into a small cache.
class PageView : public QAbstractScrollArea {
public:
    PageView(reports::Report& report, QWidget* parent)
        : QAbstractScrollArea(parent), report_(report), cache_(cached_pages) {
        setObjectName(QStringLiteral("report_pages"));
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(40);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (on_scroll) {
                on_scroll();
            }
        });
    }

    // Set by the dialog once its controls exist; until then a scroll notifies nobody.
    std::function<void()> on_scroll;

    // The current page is read before zoom_ changes, since the same scroll value means another
    // page under a new stride. The ranges are then renewed before go_to, because the scroll bar
    // would clamp the new position to the old range.
    void set_zoom(int percent) {
        const int page = current_page();
        zoom_ = percent;
        cache_.clear();
        update_ranges();
        go_to(page);
    }
    // Pages known or complete: the cache holds no page drawn with an older count.
    void pages_changed(bool complete) {
        // While counting goes on, the cached images are kept, so a tick costs no redrawing of the
        // pages in view. The last step drops them, and they are drawn again with the final count.
        if (complete) {
            cache_.clear();
        }
        update_ranges();
        viewport()->update();
    }

    // Pixels per inch of the page image. With zoom 0 the page fills the viewport less a gap on
    // each side: a viewport of 848 pixels leaves 816, and 816 * 72 / 612 gives 96. The floor of
    // 100 pixels keeps the result positive in a very narrow window.
    qreal dpi() const {
        if (zoom_ > 0) {
            return screen_dpi * zoom_ / 100.0;
        }
        const qreal width = std::max(100, viewport()->width() - 2 * page_gap);
        return width * 72.0 / report_.page_points().width();
    }
    QSize page_pixels() const {
        const QSizeF pt = report_.page_points();
        return {static_cast<int>(pt.width() * dpi() / 72.0),
                static_cast<int>(pt.height() * dpi() / 72.0)};
    }
    // Distance from the top of one page to the top of the next: 792 points at 96 dpi are 1056
    // pixels, and the gap makes it 1072.
    int stride() const { return page_pixels().height() + page_gap; }

    // A page becomes current before its top reaches the top of the viewport, once about two thirds
    // of the page before it have scrolled away. With a stride of 1072, s / 3 is 357, so value 714
    // still gives page 0 and 715 gives page 1. With no pages the result is 0.
    int current_page() const {
        const int s = std::max(1, stride());
        return std::clamp((verticalScrollBar()->value() + s / 3) / s, 0,
                          std::max(0, report_.page_count() - 1));
    }
    // The scroll bar clamps the value to its range, so a page near the end may stop below the top
    // of the viewport.
    void go_to(int page) { verticalScrollBar()->setValue(page * stride()); }
    int drawn() const { return drawn_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // Only the fit-to-width zoom depends on the viewport; at a fixed percentage the images
        // keep their size and stay usable.
        if (zoom_ == 0) {
            cache_.clear();
        }
        update_ranges();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        const int pages = report_.page_count();
        if (pages == 0) {
            return;
        }
        const QSize size = page_pixels();
        const int s = stride();
        const int top = verticalScrollBar()->value();
        // A page narrower than the viewport is centred; a wider one starts at the gap and moves
        // with the horizontal scroll bar.
        const int left = std::max(page_gap, (viewport()->width() - size.width()) / 2) -
                         horizontalScrollBar()->value();
        // Skips the pages wholly above the viewport. With top 2000 and stride 1072, (2000 - 16) /
        // 1072 is 1, and page 1 is drawn at y = 16 + 1072 - 2000 = -912. The loop ends at the
        // first page that starts below the viewport.
        const int first = std::max(0, (top - page_gap) / std::max(1, s));
        for (int i = first; i < pages; ++i) {
            const int y = page_gap + i * s - top;
            if (y > viewport()->height()) {
                break;
            }
            p.drawImage(QPoint(left, y), page_image(i, size));
        }
    }

private:
    // Returns the cached image, or draws the page and caches it. The cache owns the image and may
    // delete it at a later insert, so the reference is to be used before the next call. The size
    // check rejects an image made for other page dimensions.
    const QImage& page_image(int index, const QSize& size) {
        if (QImage* hit = cache_.object(index); hit != nullptr && hit->size() == size) {
            return *hit;
        }
        auto* image = new QImage(size, QImage::Format_RGB32);
        // Gives the image the zoomed resolution, so that fonts set in points come out in
        // proportion to the page: 96 / 0.0254 is 3779 dots per metre after truncation.
        const int dpm = static_cast<int>(dpi() / 0.0254);
        image->setDotsPerMeterX(dpm);
        image->setDotsPerMeterY(dpm);
        image->fill(Qt::white);
        {
            // The painter lives in this block alone, so it has finished before the image is cached
            // and drawn to the screen.
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            report_.render_page(p, index);
        }
        ++drawn_;
        cache_.insert(index, image);
        return *cache_.object(index);
    }

    // Must run after any change of zoom, viewport size or page count. Three pages with stride 1072
    // need 16 + 3 * 1072 = 3232 pixels; a viewport 700 high leaves a range of 0 to 2532. Content
    // that fits gives the range 0 to 0.
    void update_ranges() {
        const QSize size = page_pixels();
        const int total = page_gap + report_.page_count() * stride();
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(
            0, std::max(0, size.width() + 2 * page_gap - viewport()->width()));
    }

    reports::Report& report_;
    QCache<int, QImage> cache_;
    int zoom_ = 0; // the page's width: a landscape page shows its last column at once
    int drawn_ = 0;
};

ReportPreview::ReportPreview(reports::Report& report, const QString& caption,
                             const QString& printer, PreviewServices* services, QWidget* parent)
    : QDialog(parent), report_(report), printer_(printer), services_(services) {
    if (services_ == nullptr) {
        own_services_ = std::make_unique<PreviewServices>();
        services_ = own_services_.get();
    }
    setObjectName(QStringLiteral("frm_report_preview"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(1000, 760);

    auto* layout = new QVBoxLayout(this);
    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 0);
    QWidget* tools = toolbar_;
    auto button = [tools, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, tools);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    QPushButton* first = button("cmd_first", QStringLiteral("First"));
    QPushButton* previous = button("cmd_previous", QStringLiteral("Previous"));
    page_ = new QSpinBox(tools);
    page_->setObjectName(QStringLiteral("spn_page"));
    page_->setMinimum(1);
    page_->setKeyboardTracking(false);
    bar->addWidget(new QLabel(QStringLiteral("Page"), tools));
    bar->addWidget(page_);
    of_pages_ = new QLabel(tools);
    of_pages_->setObjectName(QStringLiteral("lbl_pages"));
    bar->addWidget(of_pages_);
    QPushButton* next = button("cmd_next", QStringLiteral("Next"));
    QPushButton* last = button("cmd_last", QStringLiteral("Last"));
    zoom_box_ = new QComboBox(tools);
    zoom_box_->setObjectName(QStringLiteral("cmb_zoom"));
    for (int z : {50, 75, 100, 125, 150, 200}) {
        zoom_box_->addItem(QStringLiteral("%1%").arg(z), z);
    }
    zoom_box_->addItem(QStringLiteral("Page Width"), 0);
    zoom_box_->setCurrentIndex(zoom_box_->findData(0));
    bar->addWidget(zoom_box_);
    bar->addStretch(1);
    QPushButton* print_button = button("cmd_print", QStringLiteral("Print"));
    QPushButton* save = button("cmd_save_pdf", QStringLiteral("Save as PDF"));
    QPushButton* close = button("cmd_close", QStringLiteral("Close"));
    layout->addWidget(toolbar_);

    view_ = new PageView(report_, this);
    layout->addWidget(view_, 1);

    auto* status = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("bar_progress"));
    progress_->setFormat(QStringLiteral("Counting pages: %p%"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cmd_cancel"));
    cancel_->setAutoDefault(false);
    status->addWidget(progress_, 1);
    status->addWidget(cancel_);
    layout->addLayout(status);

    connect(first, &QPushButton::clicked, this, [this] { go_to_page(0); });
    connect(previous, &QPushButton::clicked, this, [this] { go_to_page(current_page() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { go_to_page(current_page() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { go_to_page(report_.page_count() - 1); });
    connect(page_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != current_page()) {
            go_to_page(v - 1);
        }
    });
    connect(zoom_box_, &QComboBox::currentIndexChanged, this,
            [this](int i) { set_zoom(zoom_box_->itemData(i).toInt()); });
    connect(print_button, &QPushButton::clicked, this, &ReportPreview::print);
    connect(save, &QPushButton::clicked, this, &ReportPreview::save_as_pdf);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (writing_) {
            stop_writing_ = true; // the page being written is the last
            return;
        }
        cancelled_ = true;
        counter_->stop();
        reject();
    });
    view_->on_scroll = [this] { update_controls(); };

    counter_ = new QTimer(this);
    counter_->setInterval(0);
    connect(counter_, &QTimer::timeout, this, &ReportPreview::count_ahead);
    // The first pages are there at once; the rest are counted while the user reads.
    report_.paginate_step(rows_per_tick);
    if (!report_.paginated()) {
        counter_->start();
    }
    view_->pages_changed(report_.paginated());
    update_controls();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::run() {
    // Armed before exec(), which does not return until the dialog closes. An answer is taken as
    // the object name of a button, such as "cmd_close"; a name that matches none does nothing.
    runtime_ui::test_seam::arm(this, parentWidget(), [this](const QString& answer) {
        if (QPushButton* b = findChild<QPushButton*>(answer)) {
            b->click();
        }
    });
    return exec();
}

// One timer tick. The view gets its new range first, because update_controls reads the current
// page from it.
void ReportPreview::count_ahead() {
    const bool done = report_.paginate_step(rows_per_tick);
    view_->pages_changed(done);
    if (done) {
        counter_->stop();
        Q_EMIT pagination_finished();
    }
    update_controls();
}

bool ReportPreview::counting() const {
    return !report_.paginated();
}

void ReportPreview::update_controls() {
    const int pages = std::max(1, report_.page_count());
    const bool done = report_.paginated();
    {
        // Following the scroll position must not look like a page number entered by the user. The
        // maximum is raised before the value, since the box would clamp a page beyond the old
        // maximum.
        const QSignalBlocker block(page_);
        page_->setMaximum(pages);
        page_->setValue(current_page() + 1);
    }
    of_pages_->setText(done ? QStringLiteral("of %1").arg(pages)
                            : QStringLiteral("of %1 so far").arg(pages));
    // At least 1, so a report without rows does not divide by zero. The bar runs in thousandths:
    // 20000 of 80000 rows give 250, shown as 25%.
    const qint64 total = std::max<qint64>(1, report_.total_rows());
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(report_.paginated_rows() * 1000 / total));
    progress_->setVisible(!done);
    cancel_->setVisible(!done);
}

int ReportPreview::current_page() const {
    return view_->current_page();
}

// Clamping lets Previous and Next pass -1 or one past the end. While counting goes on, the limit
// is the last page known so far. The controls are refreshed here as well, because a scroll bar
// whose value does not change sends no signal.
void ReportPreview::go_to_page(int index) {
    view_->go_to(std::clamp(index, 0, std::max(0, report_.page_count() - 1)));
    update_controls();
}

// Reached from the zoom box and from callers. The box is brought into line with its signals
// blocked, or its change would call this method again. A percentage missing from the list is still
// applied and leaves the box as it was.
void ReportPreview::set_zoom(int percent) {
    zoom_ = percent;
    const int i = zoom_box_->findData(percent);
    if (i >= 0 && i != zoom_box_->currentIndex()) {
        const QSignalBlocker block(zoom_box_);
        zoom_box_->setCurrentIndex(i);
    }
    view_->set_zoom(percent);
    update_controls();
}

int ReportPreview::pages_drawn() const {
    return view_->drawn();
}

// Called by the writer between pieces of work; false tells it to stop. Handling events here is
// what lets a click on Cancel set stop_writing_ before it is read. A total of 0 shows as 0%.
bool ReportPreview::step_progress(qint64 done, qint64 total) {
    progress_->setVisible(true);
    cancel_->setVisible(true);
    progress_->setFormat(QStringLiteral("Writing pages: %p%"));
    progress_->setRange(0, 1000);
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    // Only "Cancel" answers meanwhile: the page view and the buttons are shut.
    QApplication::processEvents();
    return !stop_writing_;
}

// The flags are set before the writer starts: writing_ gives Cancel its second meaning, and
// clearing stop_writing_ keeps an earlier cancel from ending this run. The tools are disabled
// because step_progress handles events, and a click could otherwise start a second output inside
// the first. Afterwards update_controls hides the bar again if counting is complete.
bool ReportPreview::write_out(const std::function<bool(const reports::Progress&)>& write) {
    writing_ = true;
    stop_writing_ = false;
    toolbar_->setEnabled(false);
    view_->setEnabled(false);
    const bool ok = write([this](qint64 d, qint64 t) { return step_progress(d, t); });
    toolbar_->setEnabled(true);
    view_->setEnabled(true);
    writing_ = false;
    progress_->setFormat(QStringLiteral("Counting pages: %p%"));
    update_controls();
    return ok;
}

void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer_.isEmpty()) {
        printer.setPrinterName(printer_);
    }
    // Paper and orientation come from the report and are set before the dialog opens, so the user
    // sees them there and can change them.
    printer.setPageLayout(QPageLayout(report_.layout().page_size, report_.layout().orientation,
                                      QMarginsF(0, 0, 0, 0)));
    // Puts the origin at the corner of the paper instead of the corner of the printable area.
    printer.setFullPage(true);
    printer.setDocName(report_.layout().title);
    if (!services_->print_dialog(printer, this)) {
        return;
    }
    QPainter painter;
    QString error;
    bool ok = painter.begin(&printer);
    if (ok) {
        ok = write_out([&](const reports::Progress& progress) {
            return reports::render_pages(
                report_, painter, [&printer] { return printer.newPage(); }, &error, progress);
        });
        if (!ok) {
            printer.abort(); // nothing half-printed goes to the printer
        }
        // end() stands first so that it runs even after a failure; with the operands swapped, a
        // false `ok` would skip it.
        ok = painter.end() && ok;
    } else {
        error = QStringLiteral("the printer %1 cannot print").arg(printer.printerName());
    }
    // A stop the user asked for needs no message, so the error text "cancelled" is passed over in
    // silence. The comparison is exact.
    if (!ok && error != u"cancelled") {
        runtime_ui::message_box(QStringLiteral("The report was not printed: ") + error, this);
    }
}

void ReportPreview::save_as_pdf() {
    const QString path = services_->save_file_name(this, report_.layout().title + ".pdf");
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // Has the same progress, Cancel and error handling as printing, but the writer gets the path
    // and no painter is needed here.
    const bool ok = write_out([&](const reports::Progress& progress) {
        return reports::write_pdf(report_, path, &error, progress);
    });
    if (!ok && error != u"cancelled") {
        runtime_ui::message_box(QStringLiteral("The PDF was not saved: ") + error, this);
    }
}

} // namespace reports_ui
