/*
 * Drives the save API through identifiers of the form path?location=...&tag=..., where the
 * location picks the store and the tag picks one value in the target. Values saved under tags
 * share a target, raw calls treat the target as plain bytes, and images and sounds are stored as
 * whole files. Results are checked by loading back, by reading the file's bytes and by counting
 * logged errors, since some mistakes are logged and others thrown.
 */
#include <string>
#include <vector>

#include "game/save/SaveApi.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture2D.h"
#include "platform/io/PlayerPrefs.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class SaveApiTest : public SaveTest {};

// Save, load, exists, rename and delete of a tag and of the whole target, per location.
TEST_F(SaveApiTest, TargetOperationsPerLocation) {
    struct Case {
        const char* location;
        bool persists;
    };
    for (const Case& c : {Case{"file", true}, Case{"playerprefs", true}, Case{"memory", false}}) {
        SCOPED_TRACE(c.location);
        const std::string target = std::string("saves/p1.sav?location=") + c.location;
        const std::string coins = target + "&tag=coins";
        SaveApi::Save(int32_t{7}, coins);
        SaveApi::SaveList(std::vector<int32_t>{1, 2}, target + "&tag=route");
        EXPECT_EQ(SaveApi::Exists(target), c.persists);
        EXPECT_EQ(SaveApi::Exists(coins), c.persists);
        // Memory saves succeed but leave nothing that a later call could find, so the remaining
        // steps have no target to work on.
        if (!c.persists) continue;
        EXPECT_EQ(SaveApi::Load<int32_t>(coins), 7);
        EXPECT_EQ(SaveApi::LoadList<int32_t>(target + "&tag=route"), (std::vector<int32_t>{1, 2}));

        SaveApi::Rename(coins, target + "&tag=money");
        EXPECT_FALSE(SaveApi::Exists(coins));
        EXPECT_EQ(SaveApi::Load<int32_t>(target + "&tag=money"), 7);
        SaveApi::Rename(target + "&tag=absent", target + "&tag=other");  // nothing changes
        // coins was saved before route, yet money is listed after it: a renamed tag moves to the
        // end.
        EXPECT_EQ(SaveApi::GetTags(target), (std::vector<std::string>{"route", "money"}));

        SaveApi::Delete(target + "&tag=money");
        EXPECT_EQ(SaveApi::GetTags(target), (std::vector<std::string>{"route"}));

        const std::string moved = std::string("saves/p2.sav?location=") + c.location;
        // With no tag in the identifiers the rename moves the whole target, and route must arrive
        // with it.
        SaveApi::Rename(target, moved);
        EXPECT_FALSE(SaveApi::Exists(target));
        EXPECT_TRUE(SaveApi::Exists(moved + "&tag=route"));
        SaveApi::Delete(moved);
        EXPECT_FALSE(SaveApi::Exists(moved));
    }
    EXPECT_FALSE(engine::FileUtil::Exists(PathOf("saves/p2.sav")));
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

TEST_F(SaveApiTest, RawBytesReplaceOrExtendTheTarget) {
    SaveApi::Save(int32_t{1}, "raw.sav?tag=a");
    SaveApi::SaveRaw(std::string_view("ab"), "raw.sav");
    // The tagged value saved above is gone: a raw save replaces the complete target and adds no
    // entry framing.
    EXPECT_EQ(SaveApi::LoadRaw("raw.sav"), (Bytes{'a', 'b'}));
    SaveApi::AppendRaw(Bytes{'c'}, "raw.sav");
    EXPECT_EQ(SaveApi::LoadRawBytes("raw.sav"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(FileBytes("raw.sav"), (Bytes{'a', 'b', 'c'}));

    // A text asset's bytes go as they are, a byte-order mark included.
    const Bytes assetBytes{0xEF, 0xBB, 0xBF, 'x', 0};
    engine::Ref<engine::TextAsset> asset = engine::Object::Create<engine::TextAsset>(std::span<const uint8_t>(assetBytes));
    SaveApi::AppendRaw(asset, "raw.sav");
    EXPECT_EQ(FileBytes("raw.sav"), Concat({Bytes{'a', 'b', 'c'}, assetBytes}));
    SaveApi::SaveRaw(asset, "raw.sav");
    EXPECT_EQ(FileBytes("raw.sav"), assetBytes);
    EXPECT_THROW(SaveApi::SaveRaw(engine::Ref<engine::TextAsset>(), "raw.sav"), std::invalid_argument);
    EXPECT_THROW(SaveApi::AppendRaw(engine::Ref<engine::TextAsset>(), "raw.sav"), std::invalid_argument);
    // The null assets are refused before the file is touched, so it still holds the bytes of the
    // last successful save.
    EXPECT_EQ(FileBytes("raw.sav"), assetBytes);
}

TEST_F(SaveApiTest, LoadAllGivesTheTypedSnapshot) {
    engine::Stack<int32_t> stack;
    for (int32_t v : {1, 2, 3}) stack.Push(v);
    SaveApi::SaveStack(stack, "all.sav?tag=stack");
    SaveApi::Save(std::string("Ann"), "all.sav?tag=name");
    const SaveValueCache all = SaveApi::LoadAll("all.sav");
    EXPECT_TRUE(all.HasTag("name"));
    EXPECT_EQ(all.Get<std::string>("name"), "Ann");
    EXPECT_EQ(all.GetStack<int32_t>("stack").Peek(), 3);
    // An absent tag yields the default 0 and one logged error, whereas the mismatched kind and
    // type below throw.
    EXPECT_EQ(all.Get<int32_t>("absent"), 0);
    EXPECT_EQ(CountLog(engine::LogType::Error), 1);
    EXPECT_THROW(all.GetList<int32_t>("stack"), engine::BadValueCast);
    EXPECT_THROW(all.Get<int32_t>("name"), engine::BadValueCast);
}

// A mono 16-bit WAV file of two frames at 8000 Hz: 0 and 0.5.
Bytes TwoFrameWav() {
    // Samples are little-endian: 00 40 is 0x4000 = 16384, and 16384 / 32768 = 0.5. The rate 40 1F
    // is 0x1F40 = 8000.
    return Hex("52 49 46 46 28 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 40 1F 00 00 80 3E 00 00 "
               "02 00 10 00 64 61 74 61 04 00 00 00 00 00 00 40");
}

TEST_F(SaveApiTest, ImagesRoundTripAsPng) {
    Ref<engine::Texture2D> source = engine::Object::Create<engine::Texture2D>(2, 3);
    // One red pixel in a corner of a non-square image makes a flip, or swapped width and height,
    // show up in the comparisons.
    source->SetPixel(1, 2, engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    source->Apply();
    struct Case {
        const char* identifier;
        int errors;  // misnamed files are logged and handled anyway
    };
    // The extension check ignores case, so .PNG logs nothing. The .bmp total of 2 spans the save
    // and both loads below.
    for (const Case& c : {Case{"pictures/truck.png", 0}, Case{"pictures/truck.PNG?location=playerprefs", 0},
                          Case{"pictures/truck.bmp", 2}}) {
        SCOPED_TRACE(c.identifier);
        // The log keeps growing over the cases, so the errors are counted as a difference.
        const int before = CountLog(engine::LogType::Error);
        SaveApi::SaveImage(source, c.identifier);
        EXPECT_EQ(SaveApi::LoadRaw(c.identifier), source->EncodeToPNG());
        Ref<engine::Texture2D> loaded = SaveApi::LoadImage(c.identifier);
        EXPECT_EQ(loaded->width(), 2);
        EXPECT_EQ(loaded->height(), 3);
        EXPECT_EQ(loaded->GetPixels32(), source->GetPixels32());
        EXPECT_EQ(CountLog(engine::LogType::Error) - before, c.errors);
    }
    // Bytes that are no image leave a logged 1 x 1 texture; a missing file fails as any load.
    SaveApi::SaveRaw(std::string_view("not a picture"), "pictures/broken.png");
    EXPECT_EQ(SaveApi::LoadImage("pictures/broken.png")->width(), 1);
    EXPECT_THROW(SaveApi::LoadImage("pictures/missing.png"), SaveIOException);
    EXPECT_THROW(SaveApi::SaveImage(Ref<engine::Texture2D>(), "pictures/none.png"), std::invalid_argument);
}

TEST_F(SaveApiTest, SoundsLoadFromWav) {
    SaveApi::SaveRaw(TwoFrameWav(), "sounds/horn.wav");
    Ref<engine::AudioClip> clip = SaveApi::LoadAudio("sounds/horn.wav");
    EXPECT_EQ(clip->name(), "horn");
    EXPECT_EQ(clip->samples(), 2);
    EXPECT_EQ(clip->frequency(), 8000);
    std::vector<float> data(2);
    ASSERT_TRUE(clip->GetData(data, 0));
    EXPECT_FLOAT_EQ(data[1], 0.5f);
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);

    // WAV bytes under an .ogg name still load, at the price of one logged error: the content is
    // decoded as WAV despite the name.
    SaveApi::SaveRaw(TwoFrameWav(), "sounds/horn.ogg");
    EXPECT_EQ(SaveApi::LoadAudio("sounds/horn.ogg")->samples(), 2);
    EXPECT_EQ(CountLog(engine::LogType::Error), 1);
    // Four bytes hold the opening mark and nothing else, so the parser has to refuse them rather
    // than read past the end.
    SaveApi::SaveRaw(std::string_view("RIFF"), "sounds/broken.wav");
    EXPECT_THROW(SaveApi::LoadAudio("sounds/broken.wav"), SaveFormatException);
}

}  // namespace
}  // namespace longhaul::test
