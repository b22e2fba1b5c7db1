// SPDX-License-Identifier: MIT
// Printing: the rows as a table, page after page.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <vector>
#include <QFontMetricsF>
#include <QPaintEngine>
#include "res/Texts.h"
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include "ViewFixture.h"

namespace kadrune::test {
namespace {

// Pages of the list are painted onto three kinds of target and judged by what arrives there:
// images by their count of non-white pixels, PDF files by their count of page objects, and a
// recording paint device by the texts and positions it was given. PaintPage draws from a given row
// and returns the first row that did not fit, so a caller goes on with that value until it reaches
// the row count. PrintRows and OnFilePrint print the whole list by themselves.
class PrintTest : public ViewTest {
protected:
    void AddRows(int n)
    {
        // One file each: a file listed already is not listed again.
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "row%03d.wav", i);
            Commands().AddWave(Wav(name));
        }
    }
    // Pixels that are not white.
    static int Ink(const QImage& image)
    {
        // Each comparison adds 0 or 1, so the grey edge pixels of smoothed text count as ink too.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != qRgb(255, 255, 255);
        return ink;
    }
    int InkOfPage(int* next)
    {
        QImage page(600, 800, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        int n = view->PaintPage(painter, page.size(), 0);
        // Painting is ended before the image is read.
        painter.end();
        if (next)
            *next = n;
        return Ink(page);
    }
    static int Pages(const QString& pdf)
    {
        QFile f(pdf);
        // A file that cannot be opened gives -1, which no expected page count can match.
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromLatin1(f.readAll());
        // Counts the page objects. The page tree's own "/Type /Pages" must not match, or every
        // file would count one page too many. Latin-1 turns each byte into one character, so
        // binary streams in the file do no harm.
        return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))));
    }
};

TEST_F(PrintTest, APageShowsTheHeaderAndTheRows)
{
    // Starts at -1 so that the 0 expected for an empty list must have come from PaintPage.
    int next = -1;
    const int empty = InkOfPage(&next);
    EXPECT_GT(empty, 0); // the column titles at least
    EXPECT_EQ(next, 0);
    AddRows(5);
    const int five = InkOfPage(&next);
    EXPECT_EQ(next, 5);
    EXPECT_GT(five, empty);
}

TEST_F(PrintTest, LongListsRunOverSeveralPages)
{
    AddRows(300);
    QImage page(600, 400, QImage::Format_RGB32);
    int first = 0;
    int pages = 0;
    while (first < view->GetItemCount()) {
        page.fill(Qt::white);
        QPainter painter(&page);
        int next = view->PaintPage(painter, page.size(), first);
        // Guards the loop: a page that took no row would leave first unchanged, and the loop would
        // not end.
        ASSERT_GT(next, first);
        first = next;
        ++pages;
    }
    EXPECT_GT(pages, 1);

    const QString pdf = QString::fromStdString((dir / "list.pdf").string());
    {
        // The inner block destroys the writer, which completes the file before Pages reads it.
        QPdfWriter writer(pdf);
        view->PrintRows(writer);
    }
    EXPECT_GT(Pages(pdf), 1);
}

// A page that records the texts drawn on it and where.
class TextPage : public QPaintDevice {
public:
    struct Drawn {
        QString text;
        QPointF at;
        // Kept because the font may have been shrunk to fit, and the width of the text has to be
        // measured in the font it was drawn with.
        QFont font;
    };
    explicit TextPage(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Drawn>& Texts() const { return m_engine.drawn; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at 96 dpi are pixels x 25.4 / 96, written in whole numbers: 400 pixels give
        // 101600 / 960 = 105 after rounding down. Size and resolution have to agree, as text is
        // laid out from them.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this ratio multiplied by its fixed scale; the scale alone therefore means 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature makes QPainter hand its work to the engine instead of emulating
        // parts of it.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // Returning false would leave the painter inactive, and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The text item is valid only during this call, so its text and font are copied.
            drawn.push_back({item.text(), p, item.font()});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Drawn> drawn;
    };
    QSize m_size;
    // Mutable because paintEngine() is const but has to return a pointer through which the painter
    // can change the engine.
    mutable Engine m_engine;
};

// Every cell is printed whole, and no text runs into the next one: the
// columns take the width of their texts, the font shrinking to fit the page.
TEST_F(PrintTest, CellTextsAreNotTruncated)
{
    // Long cells: a big data size, a long time, fades, a level.
    AddRows(2);
    const QString big = Wav("a-rather-long-file-name-for-a-take.wav");
    Commands().AddWave(big);
    CWaveFile* clip = view->Model().ClipOfRow(2);
    ASSERT_NE(clip, nullptr);
    clip->SetLevel(1999);
    clip->SetFeedIn(10);
    clip->SetFeedOut(10);
    for (const int width : {400, 900}) {
        SCOPED_TRACE(width);
        TextPage page(QSize(width, 600));
        QPainter painter(&page);
        // A result of 3 means that all rows fit on this one page, so every text expected below has
        // to be on it.
        ASSERT_EQ(view->PaintPage(painter, QSize(width, 600), 0), 3);
        painter.end();

        std::vector<QString> expected;
        for (int c = 0; c < 11; ++c)
            expected.push_back(QString::fromUtf8(texts::kColumnTitles[c]));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 11; ++c)
                if (!view->GetItemText(r, c).isEmpty())
                    expected.push_back(view->GetItemText(r, c));
        std::vector<QString> drawn;
        for (const auto& d : page.Texts())
            drawn.push_back(d.text);
        // Only a whole match counts: a cell that was shortened, or drawn in two pieces, is not
        // found.
        for (const QString& text : expected)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text.toStdString();
        // On each line, a text ends before the next one begins, and the last within the page.
        std::map<int, std::vector<TextPage::Drawn>> lines;
        // Texts on one baseline form a line; rounding keeps tiny differences in y from splitting
        // it.
        for (const auto& d : page.Texts())
            lines[qRound(d.at.y())].push_back(d);
        for (auto& [y, line] : lines) {
            // The order of drawing need not be left to right, and the check below compares
            // neighbours.
            std::sort(line.begin(), line.end(),
                      [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
            for (size_t i = 0; i < line.size(); ++i) {
                // Measured for the page's resolution, not the screen's. On the 400 pixel page a
                // last text that starts at 350 may be at most 50 wide.
                const qreal end = line[i].at.x() + QFontMetricsF(line[i].font, &page).horizontalAdvance(line[i].text);
                const qreal limit = i + 1 < line.size() ? line[i + 1].at.x() : width;
                EXPECT_LE(end, limit) << line[i].text.toStdString();
            }
        }
    }
}

TEST_F(PrintTest, PrintGoesThroughThePrintDialog)
{
    AddRows(3);
    const QString pdf = QString::fromStdString((dir / "printed.pdf").string());
    // Returning false stands for a cancelled print dialog.
    prompts->onPrint = [](QPrinter&) { return false; };
    view->OnFilePrint();
    EXPECT_FALSE(QFile::exists(pdf));
    // Accepting also sends the output to a PDF file, so the test needs no real printer and can
    // count the pages.
    prompts->onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    view->OnFilePrint();
    EXPECT_EQ(Pages(pdf), 1);
}

} // namespace
} // namespace kadrune::test
