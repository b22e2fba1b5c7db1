// SPDX-License-Identifier: MIT
#include "cli/Texts.h"

namespace kadrune::texts {

namespace {

// Each English text of Texts.h with its Japanese; the usage, the help and
// the reasons stay English.
const CatalogEntry kCatalog[] = {
    {"音声出力デバイスを開けませんでした", kPlayNoDevice},
    {"音声出力デバイスはこの形式を再生できません", kPlayBadFormat},
    {"-70 から 0 の LUFS を指定してください", kCliBadLufs},
    {"-30 から 0 の dBTP を指定してください", kCliBadTruePeak},
    {"キャンセルしました", kCliCancelled},
    {"切り抜くと測定する範囲が残りません", kCliEmptyRegion},
    {"不明なコマンド", kCliUnknownCommand},
    {"不明なオプション", kCliUnknownOption},
    {"ファイルの数が違います", kCliWrongCount},
    {"値が必要です", kCliNeedsValue},
    {"1 から 1024 のファイル数を指定してください", kCliBadJobs},
    {"詳しくは 'kadrune-cli%s --help' を見てください。\n", kCliTryHelp},
    {"出力フォルダーを作れません", kCliNoOutputDir},
    {"同じ名前のファイルが二つあります:", kCliTwoNamed},
    {"二度指定されています", kCliNamedTwice},
    {"コマンドがありません", kCliNoCommand},
    {"0 から 32768000 のレベル、または +90.3dB までの dB のゲインを指定してください", kCliBadLevel},
    {"0 から 10 の整数の秒数を指定してください", kCliBadFade},
    {"1 から 768000 の Hz のレートを指定してください", kCliBadRate},
    {"8、16、24、32、32f、64f のいずれかを指定してください", kCliBadBits},
    {"1 から 32 のチャンネル数を指定してください", kCliBadChannels},
    {"tpdf、shaped、none のいずれかを指定してください", kCliBadDither},
    {"変換でクリップしたサンプル", kCliClipped},
    {"-120 から 0 の dBFS を指定してください", kCliBadSilence},
    {"0 から 3600 の秒数を指定してください", kCliBadMargin},
    {"start, end または both を指定してください", kCliBadEnds},
    {"バイト数、または 's' を付けた秒数を指定してください", kCliBadPosition},
    {"書き込み %zu, 変更なし %zu, 失敗 %zu", kCliSummary},
    {"予行: 書き込む予定 %zu, 変更なし %zu, 失敗 %zu", kCliSummaryDryRun},
    {"適用 %zu, 適用済み %zu, 変更なし %zu, 失敗 %zu", kCliSummaryApply},
    {"予行: 適用する予定 %zu, 適用済み %zu, 変更なし %zu, 失敗 %zu", kCliSummaryApplyDryRun},
    {", 未処理 %zu", kCliSummaryUntouched},
};

} // namespace

std::span<const CatalogEntry> CliCatalog()
{
    return kCatalog;
}

} // namespace kadrune::texts

namespace kadrune {

const char* CliText(const char* source)
{
    const char* text = Localize(texts::CliCatalog(), source);
    return text == source ? MessageText(source) : text;
}

} // namespace kadrune
