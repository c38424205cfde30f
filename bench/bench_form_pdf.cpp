// Filing a completed form at the end of an event must not be felt: rendering one form takes at
// most 50 ms. A form with every answer, three firearm lines (two handguns, so a Form 3310.4 too)
// and its certification and recertification signatures.
//
//   BM_RenderForm          the form read from the store and written as a PDF (what `ffl form pdf`
//                          does, without starting the program)
//   BM_FileFormAtEventEnd  everything event end files: the form and its 3310
//   BM_PlainPdf            the baseline: the PDF writer alone, the same pages of plain text
//                          lines, no layout, no pictures
//
// Process CPU time of all threads is counted, and wall time is what is reported.
#include "bench/bench_store.h"
#include "ffl/form_pdf.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    QString out;
};

Store* store_ptr = nullptr;

void put_signature(const QString& path, int loops) {
    QImage img(500, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 3));
    QPointF last(40, 75);
    for (int i = 1; i <= 200; ++i) {
        const QPointF next(40 + i * 2.0, 75 + 40 * std::sin(i * loops / 200.0));
        p.drawLine(last, next);
        last = next;
    }
    p.end();
    img.save(path, "JPEG", 90);
}

bool make_store(Store& s) {
    const QString dir = s.dir.path();
    s.db = bench_support::new_sqlite_store(dir, "bench_form_pdf");
    if (!s.db) {
        return false;
    }
    QDir(dir).mkpath(QStringLiteral("photos/tavix/signatures"));
    QDir(dir).mkpath(QStringLiteral("tavix"));
    store::Record f(store::table(u"tavix_forms"));
    const store::Table& t = f.table();
    // Every logical "Yes" field the buyer could tick, every text filled: the fullest form.
    for (const store::Field& field : t.fields) {
        if (field.type == store::FieldType::logical && field.name.endsWith(u"_n")) {
            f.set(field.name, true);
        } else if (field.type == store::FieldType::text && field.name.startsWith(u'e')) {
            f.set(field.name, QStringLiteral("TEXT OF %1").arg(field.name).left(field.width));
        }
    }
    f.set(u"event", 1);
    f.set(u"tavix_num", 4473);
    f.set(u"type", QStringLiteral("S"));
    f.set(u"date", QDate(2026, 12, 22));
    f.set(u"eb_cert", true);
    f.set(u"eb_date", QDate(2026, 12, 22));
    f.set(u"ed_cert", true);
    f.set(u"ed_date", QDate(2026, 12, 28));
    f.set(u"e15_dob", QDate(1980, 2, 14));
    f.set(u"e12_feet", 5);
    f.set(u"e12_inch", 11);
    f.set(u"e13_wght", 180);
    if (!s.db->insert(f)) {
        return false;
    }
    const char* lines[][4] = {{"GLOCK", "19 GEN5", "GL100234", "PIST"},
                              {"SMITH & WESSON", "686", "SW55012", "REVL"},
                              {"RUGER", "10/22", "RU0042", "RIFL"}};
    int line = 0;
    for (const auto& l : lines) {
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"event", 1);
        g.set(u"tavix_num", 4473);
        g.set(u"gunline", ++line);
        g.set(u"gunman", QString::fromLatin1(l[0]));
        g.set(u"gunmod", QString::fromLatin1(l[1]));
        g.set(u"serial", QString::fromLatin1(l[2]));
        g.set(u"guntype2", QString::fromLatin1(l[3]));
        g.set(u"guntype", QStringLiteral("Handgun"));
        g.set(u"guncal", QStringLiteral("9MM"));
        if (!s.db->insert(g)) {
            return false;
        }
    }
    put_signature(QDir(dir).filePath(QStringLiteral("photos/tavix/signatures/4473-ec.jpg")), 30);
    put_signature(QDir(dir).filePath(QStringLiteral("photos/tavix/signatures/4473-er.jpg")), 21);
    s.out = QDir(dir).filePath(QStringLiteral("out.pdf"));
    return true;
}

void BM_RenderForm(benchmark::State& state) {
    Store& s = *store_ptr;
    QString error;
    const runtime::FormTexts* texts = ffl::shipped_form_texts(&error);
    int pages = 0;
    for (auto _ : state) {
        auto content = ffl::read_form_content(*s.db, s.dir.path(), 4473, &error);
        if (!texts || !content ||
            !ffl::write_form_pdf(*content, *texts, ffl::Document::form_4473, s.out, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        ffl::FormPages p(*content, *texts, ffl::Document::form_4473);
        p.paginate_step(1);
        pages = p.page_count();
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(QFileInfo(s.out).size());
}

void BM_FileFormAtEventEnd(benchmark::State& state) {
    Store& s = *store_ptr;
    QString error;
    for (auto _ : state) {
        QStringList filed;
        if (!ffl::file_form_pdfs(*s.db, s.dir.path(), 4473, 0, &filed, &error) ||
            filed.size() != 2) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

void BM_PlainPdf(benchmark::State& state) {
    Store& s = *store_ptr;
    for (auto _ : state) {
        QPdfWriter pdf(s.out);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setResolution(288);
        QPainter p(&pdf);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        p.setFont(font);
        for (int page = 0; page < 2; ++page) {
            if (page > 0) {
                pdf.newPage();
            }
            for (int i = 0; i < 120; ++i) {
                p.drawText(QPointF(120, 140 + i * 24),
                           QStringLiteral("21.b. Do you intend to sell or otherwise dispose of any "
                                          "firearm listed on this form %1")
                               .arg(i));
            }
        }
        p.end();
    }
}

BENCHMARK(BM_RenderForm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FileFormAtEventEnd)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_PlainPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Store s;
    if (!make_store(s)) {
        return 1;
    }
    store_ptr = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
