// What showing one new preview frame costs the interface's thread: the editor's preview view
// painting a 1600 × 900 frame at 60 frames a second, at the size the frame is rendered (shown
// pixel for pixel) and at two smaller stage sizes, and the other ways the frame could be put on
// screen, each as one frame arrives and is painted:
//   BM_View             the preview view itself, repainted (shadow, fill, picture, hairline)
//   BM_ViewRepaint      the same without a new frame (an overlay or an expose repaints it)
//   BM_PainterSmooth    QPainter drawing the frame into its rectangle, SmoothPixmapTransform
//   BM_QtScaledCopy     QImage::scaled(SmoothTransformation), then drawn pixel for pixel
//   BM_ResampledCopy    the engine's resampler into a kept picture, then drawn pixel for pixel
//   BM_GlUpload         a QOpenGLWidget uploading the frame as a texture and drawing it (only
//                       where a GL context can be made: run under xvfb-run with QT_QPA_PLATFORM=xcb)
// The paint target is a premultiplied picture of the view's size, as the window's backing store.
// Real time is the figure: QPainter and QImage::scaled hand large jobs to Qt's thread pool, and
// the interface waits for them; the process CPU time beside it shows that work.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "app/editor/preview_view.h"
#include "core/render/resample.h"
#include "core/render/source_shrink.h"

namespace lumivid {
namespace {

constexpr QSize kFrame(1600, 900);

// Two frames with detail in every row, shown in turn so nothing can be kept between paints.
const std::array<std::shared_ptr<const QImage>, 2>& frames() {
    static const auto made = [] {
        std::array<std::shared_ptr<const QImage>, 2> two;
        for (int n = 0; n < 2; ++n) {
            auto image = std::make_shared<QImage>(kFrame, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < kFrame.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
                for (int x = 0; x < kFrame.width(); ++x)
                    row[x] = qRgb((x * 7 + n * 40) & 255, (y * 5 + x) & 255, ((x ^ y) + n * 90) & 255);
            }
            two[static_cast<std::size_t>(n)] = std::move(image);
        }
        return two;
    }();
    return made;
}

QSize viewSize(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

// The picture's rectangle for a 16:9 view: all of it.
QRect target(QSize view) { return PreviewView::fittedRect(view, 16.0 / 9.0); }

void BM_View(benchmark::State& state) {
    PreviewView view;
    view.resize(viewSize(state));
    view.show();
    QApplication::processEvents();
    std::size_t n = 0;
    for (auto _ : state) {
        view.setImage(frames()[n++ % 2]);
        view.repaint();
    }
}

void BM_ViewRepaint(benchmark::State& state) {
    PreviewView view;
    view.resize(viewSize(state));
    view.show();
    view.setImage(frames()[0]);
    QApplication::processEvents();
    for (auto _ : state) view.repaint();
}

void BM_PainterSmooth(benchmark::State& state) {
    QImage store(viewSize(state), QImage::Format_ARGB32_Premultiplied);
    const QRect r = target(store.size());
    std::size_t n = 0;
    for (auto _ : state) {
        QPainter painter(&store);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(r), *frames()[n++ % 2]);
    }
}

void BM_QtScaledCopy(benchmark::State& state) {
    QImage store(viewSize(state), QImage::Format_ARGB32_Premultiplied);
    const QRect r = target(store.size());
    std::size_t n = 0;
    for (auto _ : state) {
        const QImage scaled = frames()[n++ % 2]->scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&store);
        painter.drawImage(r.topLeft(), scaled);
    }
}

void BM_ResampledCopy(benchmark::State& state) {
    QImage store(viewSize(state), QImage::Format_ARGB32_Premultiplied);
    const QRect r = target(store.size());
    QImage scaled(r.size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t n = 0;
    for (auto _ : state) {
        const QImage& frame = *frames()[n++ % 2];
        const QRectF whole(QPointF(0, 0), frame.size());
        const DrawSource drawn = shrinkForScale(frame, whole, r.width() / whole.width(), r.height() / whole.height());
        resampleBilinear(drawn.image, {drawn.rect.x(), drawn.rect.width() / r.width()},
                         {drawn.rect.y(), drawn.rect.height() / r.height()},
                         {&scaled, scaled.rect(), ResampleBlend::replaceOverUnder, &scaled, nullptr, {}});
        QPainter painter(&store);
        painter.drawImage(r.topLeft(), scaled);
    }
}

// The frame as a texture, uploaded whole for every new frame and drawn over the widget.
class GlPreview : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    void setFrame(const QImage* frame) { frame_ = frame; }

protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        if (!texture_) {
            texture_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
            texture_->setSize(frame_->width(), frame_->height());
            texture_->setFormat(QOpenGLTexture::RGBA8_UNorm);
            texture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
            texture_->allocateStorage(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8);
        }
        texture_->setData(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8, frame_->constBits());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Drawing the textured rectangle is the GPU's part; the upload is what the interface's
        // thread pays. glFinish makes it pay it here rather than at some later frame.
        glFinish();
    }

private:
    const QImage* frame_ = nullptr;
    std::unique_ptr<QOpenGLTexture> texture_;
};

void BM_GlUpload(benchmark::State& state) {
    QOpenGLContext probe;
    if (!probe.create()) {
        state.SkipWithError("no OpenGL context on this platform");
        return;
    }
    GlPreview view;
    view.resize(viewSize(state));
    view.setFrame(frames()[0].get());
    view.show();
    // A window on an X server is painted only once the server has shown it.
    QElapsedTimer waited;
    waited.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    if (!view.isValid() || !view.windowHandle()->isExposed()) {
        state.SkipWithError("the OpenGL widget could not start");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        view.setFrame(frames()[n++ % 2].get());
        view.repaint();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1600, 900})->Args({1100, 620})->Args({800, 450});
    b->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_View)->Apply(sizes);
BENCHMARK(BM_ViewRepaint)->Apply(sizes);
BENCHMARK(BM_PainterSmooth)->Apply(sizes);
BENCHMARK(BM_QtScaledCopy)->Apply(sizes);
BENCHMARK(BM_ResampledCopy)->Apply(sizes);
BENCHMARK(BM_GlUpload)->Apply(sizes);

}  // namespace
}  // namespace lumivid
