#include "base/core/files.h"
#include "chart/alerts/alert_clips.h"
#include "chart/alerts/alert_ringer.h"
#include "chart/alerts/ui/alert_sound_player.h"
#include "chart/fixtures/recorded_sounds.h"
#include "support/fake_time.h"
#include "support/testing.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <set>

namespace morvane {
namespace {

TEST(AlertClips, TonesAreWellFormedWavFiles) {
    // Indexed by id - 1, so ALERT_SOUND_COUNT must not grow beyond five without another size here.
    const int sizes[] = {15038, 15478, 9746, 22092, 16360};
    for (int id = 1; id <= ALERT_SOUND_COUNT; ++id)
        EXPECT_EQ(get_alert_wav(id).size(), sizes[id - 1]) << id;
    // Ids on either side of 1 to 5 get the first tone instead of an error.
    for (const int unknown : {-1, 0, 6})
        EXPECT_EQ(get_alert_wav(unknown), get_alert_wav(1));

    const QByteArray beep = get_alert_wav(3);
    EXPECT_EQ(beep.left(44).toHex(), "524946460a26000057415645"
                                     "666d742010000000010001002256000044ac000002001000"
                                     "64617461e6250000");
    // Samples are 16-bit little-endian and follow the 44-byte header, so sample 213 is read at
    // byte 470. The 9746 bytes hold 4851 samples, which makes 4850 the last.
    const auto sample = [&](int i) { return qFromLittleEndian<qint16>(beep.data() + 44 + 2 * i); };
    EXPECT_EQ(sample(0), 0);
    EXPECT_GT(sample(213), 14700); // a crest of the 440 Hz wave
    // The integer division gives 134, so the tone has all but faded out by its end and does not
    // stop with a click.
    EXPECT_LE(std::abs(sample(4850)), 14745 / 110);
}

TEST(AlertClips, ThePackagedOnesAreDistinctAndEndBeforeTheyAreRepeated) {
    std::set<QByteArray> clips;
    for (int id = 1; id <= ALERT_SOUND_COUNT; ++id) {
        const QByteArray clip = read_file(ensure_sound_file(id)).value();
        // Being different from the tone shows that the packaged file was found and not replaced by
        // the fallback.
        EXPECT_NE(clip, get_alert_wav(id));
        // The limit is 37485 bytes, which is 0.85 s at 44100 bytes a second. A longer clip would
        // be cut off by its own repeat 850 ms later.
        EXPECT_LT(clip.size(), 44100 * 0.85);
        clips.insert(clip);
    }
    EXPECT_EQ(clips.size(), 5U);
}

TEST(AlertClips, ThePackagedClipWinsThenTheUsersThenTheTones) {
    const QByteArray packaged(1024, 'p');
    const QByteArray own(1024, 'u');
    // One byte short of the 1024 that are accepted, so a clip of this size is passed over like a
    // missing one.
    const QByteArray too_small(1023, 'x');
    const struct {
        QByteArray packaged, own, played;
    } cases[] = {
        {packaged, own, packaged},
        {too_small, own, own},
        {too_small, too_small, get_alert_wav(2)},
        {{}, {}, get_alert_wav(2)},
    };
    for (const auto& row : cases) {
        QTemporaryDir root;
        const AssetFolders folders{root.filePath("data"), root.filePath("assets")};
        // The last case writes neither file, which tests folders that do not hold a clip at all.
        if (!row.packaged.isEmpty()) {
            ASSERT_TRUE(write_file(folders.packaged + "/sounds/alert_2.wav", row.packaged));
            ASSERT_TRUE(write_file(folders.data + "/sounds/alert_2.wav", row.own));
        }
        const QString path = ensure_sound_file(2, folders);
        // The user's clip lies at this very path, so in the first case the packaged one has taken
        // its place there.
        EXPECT_EQ(path, folders.data + "/sounds/alert_2.wav");
        EXPECT_TRUE(read_file(path) == row.played) << &row - cases;
    }
}

TEST(AlertRinger, RingsForTenSecondsAfterTheLatestAlert) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    test::RecordedSounds sounds;
    AlertRinger ringer(sounds, clock, scheduler);

    // Plays come every 850 ms. Sound 2 starts at 0, 0.85, 1.7, 2.55 and 3.4 s, five times before
    // the second alert at 4 s. Sound 5 then gets a full ten seconds of its own, twelve plays with
    // the last at 9.35 s, and the rest of the minute stays silent.
    ringer.play_price_alert_sound(2);
    scheduler.advance(4s);
    ringer.play_price_alert_sound(5);
    scheduler.advance(60s);

    std::vector<int> expected(5, 2);
    expected.insert(expected.end(), 12, 5);
    EXPECT_EQ(sounds.played, expected);
}

// Outputs that note each clip loaded, and what happens to it.
struct LoadedClips {
    // Outlives the effect that reports into it, so `released` can still be read after the effect
    // is gone.
    struct Clip {
        QByteArray output;
        QString file;
        int plays = 0;
        int stops = 0;
        bool failed = false;
        bool released = false;
    };

    class Effect final : public AlertSoundPlayer::Effect {
    public:
        explicit Effect(Clip& clip) : _clip(clip) {}
        ~Effect() override { _clip.released = true; }
        void play() override { ++_clip.plays; }
        void stop() override { ++_clip.stops; }
        bool failed() const override { return _clip.failed; }

    private:
        Clip& _clip;
    };

    class Outputs final : public AlertSoundPlayer::Outputs {
    public:
        explicit Outputs(LoadedClips& clips) : _clips(clips) {}
        // Read anew on each call, so a test switches the output by assigning to `output`.
        QByteArray default_output() const override { return _clips.output; }
        std::unique_ptr<AlertSoundPlayer::Effect> load(const QByteArray& output,
                                                       const QUrl& file) override {
            _clips.loaded.push_back(std::make_unique<Clip>(
                Clip{.output = output, .file = QFileInfo(file.toLocalFile()).fileName()}));
            return std::make_unique<Effect>(*_clips.loaded.back());
        }

    private:
        LoadedClips& _clips;
    };

    QByteArray output = "speakers";
    // Held by pointer because each effect keeps a reference to its clip, which must not move when
    // the vector grows.
    std::vector<std::unique_ptr<Clip>> loaded;
};

// An alert plays its clip every 850 ms for ten seconds, and loading a clip connects to the sound
// server on the GUI thread.
TEST(AlertSoundPlayer, KeepsTheClipLoadedUntilTheClipOrTheOutputChanges) {
    LoadedClips clips;
    // The player owns the outputs, and these write into `clips`, which is therefore declared first
    // and destroyed last.
    AlertSoundPlayer player(std::make_unique<LoadedClips::Outputs>(clips));
    for (int play = 0; play < 12; ++play)
        player.play_alert_sound(2);
    player.stop_alert_sound();
    ASSERT_EQ(clips.loaded.size(), 1u);
    const LoadedClips::Clip& first = *clips.loaded[0];
    EXPECT_EQ(first.output + " " + first.file.toUtf8(), "speakers alert_2.wav");
    EXPECT_EQ(first.plays, 12);
    // Eleven of the stops come from the plays after the first, and one from stop_alert_sound().
    EXPECT_EQ(first.stops, 12) << "each later play cuts off the one before, as stopping does";
    EXPECT_FALSE(first.released);

    // Three reasons to load again, one after the other: another clip, another output, and an
    // effect that has failed. Each load releases the effect before it, so only the fourth is still
    // held.
    player.play_alert_sound(5);
    clips.output = "headphones";
    player.play_alert_sound(5);
    clips.loaded.back()->failed = true;
    player.play_alert_sound(5);
    QStringList loaded;
    for (const auto& clip : clips.loaded)
        loaded << clip->output + " " + clip->file + (clip->released ? " released" : "");
    EXPECT_EQ(loaded, (QStringList{"speakers alert_2.wav released", "speakers alert_5.wav released",
                                   "headphones alert_5.wav released", "headphones alert_5.wav"}));

    // Without an output, it beeps.
    clips.output.clear();
    player.play_alert_sound(5);
    // The held effect is let go, and the count stays at four because nothing is loaded in its
    // place.
    EXPECT_TRUE(clips.loaded.back()->released);
    EXPECT_EQ(clips.loaded.size(), 4u);
}

} // namespace
} // namespace morvane
