// Opening a camera-sized photo: our load path (JPEG decoded with its markers straight into an image
// buffer, the EXIF header read, shrink to the 1200-pixel working size) beside libjpeg-turbo decoding
// the same bytes to RGB rows the way its djpeg tool does, in the same run. The djpeg tool itself is timed too when
// it is installed (that time includes starting the process and writing its output to /dev/null).
#include "core/SxImageFileFormats.h"
#include "core/SxImageFileLoader.h"
#include "core/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

namespace
{
constexpr int photoWidth = 6000, photoHeight = 4000;   // 24 megapixels

// Smooth gradients with fine texture, roughly what a camera's JPEG holds.
const juce::MemoryBlock& getPhoto()
{
    static const juce::MemoryBlock photo = []
    {
        juce::Image image (juce::Image::RGB, photoWidth, photoHeight, false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        juce::Random random (7);

        for (int y = 0; y < photoHeight; ++y)
        {
            auto* row = data.getLinePointer (y);
            for (int x = 0; x < photoWidth; ++x, row += 3)
            {
                const int n = random.nextInt (24);
                row[0] = (juce::uint8) ((x / 24 + n) & 255);
                row[1] = (juce::uint8) ((y / 16 + n) & 255);
                row[2] = (juce::uint8) (((x + y) / 40 + n) & 255);
            }
        }

        juce::MemoryOutputStream out;
        SxImageFileFormats::getJPEGFormat()->writeImageToStream (image, out);
        return out.getMemoryBlock();
    }();
    return photo;
}

juce::File getPhotoFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zandrel_bench_24mp.jpg");
        f.replaceWithData (getPhoto().getData(), getPhoto().getSize());
        return f;
    }();
    return file;
}

void ourLoadPath (benchmark::State& state)
{
    const auto& photo = getPhoto();

    for (auto _ : state)
    {
        juce::NamedValueSet props;
        auto* image = loadImageFromMemory (photo.getData(), photo.getSize(), "photo.jpg", &props);
        const float scale = 1200.0f / (float) juce::jmax (image->width, image->height);
        image->resize (juce::roundToInt ((float) image->width * scale), juce::roundToInt ((float) image->height * scale));
        benchmark::DoNotOptimize (image->pixels);
        image->decReferenceCount();
    }
}
BENCHMARK (ourLoadPath)->Unit (benchmark::kMillisecond);

void libjpegPlainDecode (benchmark::State& state)
{
    const auto& photo = getPhoto();

    // One row buffer, as djpeg decodes: the plain cost of decoding, no picture kept.
    std::vector<JSAMPLE> pixels ((size_t) photoWidth * 3 * 16);

    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error (&err);
        jpeg_create_decompress (&cinfo);
        jpeg_mem_src (&cinfo, static_cast<const unsigned char*> (photo.getData()), (unsigned long) photo.getSize());
        jpeg_read_header (&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress (&cinfo);

        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = pixels.data();
            jpeg_read_scanlines (&cinfo, &row, 1);
        }

        jpeg_finish_decompress (&cinfo);
        jpeg_destroy_decompress (&cinfo);
        benchmark::DoNotOptimize (pixels.data());
    }
}
BENCHMARK (libjpegPlainDecode)->Unit (benchmark::kMillisecond);

void djpegTool (benchmark::State& state)
{
    const juce::File djpeg ("/usr/bin/djpeg");

    if (! djpeg.existsAsFile())
    {
        state.SkipWithError ("djpeg is not installed (scripts/setup.sh --bench)");
        return;
    }

    const auto file = getPhotoFile();

    for (auto _ : state)
    {
        juce::ChildProcess process;
        process.start (juce::StringArray { djpeg.getFullPathName(), "-outfile", "/dev/null", file.getFullPathName() }, 0);
        process.waitForProcessToFinish (60000);
    }
}
BENCHMARK (djpegTool)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
