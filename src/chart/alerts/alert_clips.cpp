/*
 * Synthesises short tone sequences as WAV data in memory, and puts a file for a sound into the
 * data folder. Segments become 16-bit samples in synthesise, build_wav writes the header before
 * them, and get_alert_wav keeps the results. ensure_sound_file prefers the packaged clip and turns
 * to those tones last.
 */
#include "chart/alerts/alert_clips.h"

#include "base/core/files.h"
#include "base/core/text.h"

#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace morvane {
namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr int BYTES_PER_SAMPLE = 2;
constexpr int PEAK_AMPLITUDE = 14745; // 45% of full scale
constexpr int FADE_SAMPLES = 110;     // 5 ms at both ends of a tone, or it would click
// Zero frequency keeps the phase, and so each sample, at zero.
constexpr double SILENCE = 0.0;
// Anything smaller is a placeholder or the remains of a broken copy.
constexpr qint64 MIN_CLIP_BYTES = 1024;

struct Segment {
    double frequency_hz;
    int duration_ms;
};

int known_sound_id(int sound_id) {
    return sound_id >= 1 && sound_id <= ALERT_SOUND_COUNT ? sound_id : 1;
}

// The phase starts again at 0 in each segment. The envelope is 0 at i = 0, a half at 55 and 1 from
// 110 until the end nears, so segments join without a jump.
std::vector<qint16> synthesise(std::initializer_list<Segment> segments) {
    std::vector<qint16> samples;
    for (const Segment& segment : segments) {
        // The product is an int, which holds for segments of up to about 97 seconds. 220 ms gives
        // 4851 samples.
        const int count = SAMPLE_RATE * segment.duration_ms / 1000;
        for (int i = 0; i < count; ++i) {
            const double envelope = std::min({i, count - i, FADE_SAMPLES}) / double(FADE_SAMPLES);
            const double phase = 2 * std::numbers::pi * segment.frequency_hz * i / SAMPLE_RATE;
            samples.push_back(static_cast<qint16>(PEAK_AMPLITUDE * envelope * std::sin(phase)));
        }
    }
    return samples;
}

QByteArray build_wav(std::initializer_list<Segment> segments) {
    // The RIFF length leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36. A 220 ms tone has 9702 data bytes, so 9738 is written.
    constexpr quint32 HEADER_BYTES_AFTER_LENGTH = 36;
    constexpr quint32 FORMAT_CHUNK_BYTES = 16;
    constexpr quint16 PCM = 1;
    constexpr quint16 MONO = 1;

    const std::vector<qint16> samples = synthesise(segments);
    const auto data_bytes = static_cast<quint32>(samples.size() * BYTES_PER_SAMPLE);

    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream is big-endian by default, while WAV numbers are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << HEADER_BYTES_AFTER_LENGTH + data_bytes;
    out.writeRawData("WAVEfmt ", 8);
    out << FORMAT_CHUNK_BYTES << PCM << MONO << quint32(SAMPLE_RATE)
        << quint32(SAMPLE_RATE * BYTES_PER_SAMPLE) << quint16(BYTES_PER_SAMPLE)
        << quint16(8 * BYTES_PER_SAMPLE);
    out.writeRawData("data", 4);
    out << data_bytes;
    for (const qint16 sample : samples)
        out << sample;
    return wav;
}

} // namespace

QByteArray get_alert_wav(int sound_id) {
    static const std::array<QByteArray, ALERT_SOUND_COUNT> clips = {
        build_wav({{1046.5, 140}, {SILENCE, 60}, {1046.5, 140}}),                      // bell
        build_wav({{784, 120}, {SILENCE, 50}, {988, 180}}),                            // chime
        build_wav({{440, 220}}),                                                       // beep
        build_wav({{660, 120}, {SILENCE, 70}, {660, 120}, {SILENCE, 70}, {660, 120}}), // warning
        build_wav({{988, 120}, {SILENCE, 50}, {784, 200}}),                            // question
    };
    return clips[known_sound_id(sound_id) - 1];
}

QString ensure_sound_file(int sound_id, const AssetFolders& folders) {
    const QString name = format_text("/sounds/alert_{}.wav", known_sound_id(sound_id));
    const QString target = folders.data + name;

    const Result<QByteArray> packaged = read_file(folders.packaged + name);
    // A packaged clip that is too short counts as missing. An equal target is not written again,
    // and a failed write goes on to the fallback below.
    if (packaged && packaged->size() >= MIN_CLIP_BYTES) {
        if (read_file(target) == packaged || write_file(target, *packaged))
            return target;
    }
    // If this fails too, the player finds no file and beeps.
    if (QFileInfo(target).size() < MIN_CLIP_BYTES)
        (void)write_file(target, get_alert_wav(sound_id));
    return target;
}

} // namespace morvane
