// SPDX-License-Identifier: MIT
#include "cli/Texts.h"

namespace kadrune::texts {

namespace {

// Each English text of Texts.h with its Japanese.
const CatalogEntry kCatalog[] = {
    {"音声出力デバイスを開けませんでした", kPlayNoDevice},
    {"音声出力デバイスはこの形式を再生できません", kPlayBadFormat},
    {"使い方: kadrune-cli コマンド [オプション] [編集] ファイル...\n"
     "\n"
     "コマンド:\n"
     "  info ファイル...        各ファイルの一覧の 11 列の文字 (タブ区切り)\n"
     "  peak ファイル...        切り抜いた範囲のピークと、正規化が設定するレベル\n"
     "  loudness ファイル...    統合ラウドネス、レンジ、サンプル ピークとトゥルー ピーク\n"
     "  save ファイル...        編集を加えて各ファイルをその場で書き直す\n"
     "  export ファイル 出力    切り抜いて処理した範囲を出力に書く\n"
     "  join -o 出力 ファイル... 各ファイルを切り抜いて処理し、順に出力に書く\n"
     "  play ファイル           切り抜いて処理した範囲を演奏する\n"
     "  apply セッション [ファイル...] セッション (または CSV) の各ファイルを\n"
     "                          それぞれの編集で一度保存する\n"
     "\n"
     "'kadrune-cli コマンド --help' でコマンドの説明、'kadrune-cli --version'\n"
     "でバージョンを表示します。--lang ja|en で言語を選べます (KADRUNE_LANG も同じ)。\n"
     "終了ステータス: 成功は 0、何かが失敗したときは 1、使い方の誤りか\n"
     "結果を標準出力に書けなかったときは 2。\n",
     kCliUsage},
    {"\n"
     "編集 (ジョブの前にすべてのファイルに設定):\n"
     "  --level N       1000 分の 1 単位のゲイン (1000 = そのまま)、0 から 32768000、\n"
     "                  または dB を付けたデシベル (-3dB, +2.5dB)\n"
     "  --fade-in S     フェード イン (秒、整数)、0 から 10\n"
     "  --fade-out S    フェード アウト (秒、整数)、0 から 10\n"
     "  --skip-in POS   先頭の切り抜き\n"
     "  --skip-out POS  末尾の切り抜き (データの末尾から数える)\n"
     "  --normalize     切り抜いた範囲のピークからレベルを決める\n"
     "  --normalize-lufs TARGET  切り抜いた範囲を TARGET LUFS (-70 から 0) にする\n"
     "                  レベル。トゥルー ピークが上限を超えるときは下げる\n"
     "  --true-peak DBTP  --normalize-lufs の上限、-30 から 0 (既定 -1)\n"
     "  --album         --normalize-lufs と共に: 全ファイルの合わせたラウドネスから\n"
     "                  一つのレベルを決め、ファイル間の差を保つ\n"
     "  --smooth-fades  フェードを 16 KiB ブロックごとでなくフレームごとに変える\n"
     "                  (play, save, export, join)\n"
     "  --trim-silence[=DB]  無音から先頭と末尾の切り抜きを決める: 各ファイルは\n"
     "                  サンプルが DB dBFS (-120 から 0、既定 -50) を超える最初から\n"
     "                  最後のフレームまでと、その前後の余白を残す。すべて無音の\n"
     "                  ファイルはそのまま。save と export は各ファイルの切り抜きを\n"
     "                  表示する: trim, SKIPIN, SKIPOUT (バイト) とファイル、または\n"
     "                  silent - - とファイル (--json: silent, skip_in, skip_out の\n"
     "                  レコード)\n"
     "  --trim-margin S  音の前後に残す秒数 (既定 0.1)\n"
     "  --trim-ends start|end|both  切り抜く端 (既定 both)。この二つのどちらの\n"
     "                  オプションも無音の切り抜きを行う\n"
     "POS はデータ チャンクのバイト数、または 's' を付けた秒数 (1.5s)。切り抜きは\n"
     "フレーム単位に切り捨てられます。\n",
     kCliEdits},
    {"使い方: kadrune-cli info [オプション] ファイル...\n"
     "ファイルごとに 1 行: File Name, Channel, Freq, Bits, Size, Time, Level,\n"
     "FeedIn, FeedOut, SkipIn, SkipOut を、一覧の新しい行と同じにタブ区切りで\n"
     "表示します。--json では各ファイルのフォーマット タグ、コンテナと有効\n"
     "ビット、レート、チャンネル、フレーム、秒数、データ チャンクのサイズ、\n"
     "チャンク、テキストとキュー ポイント。\n",
     kCliHelpInfo},
    {"使い方: kadrune-cli peak [オプション] [編集] ファイル...\n"
     "切り抜いた範囲のピーク (サンプル単位、浮動小数点ではフル スケールに対する\n"
     "比) と、正規化が設定するレベルをタブ区切りで表示します。複数のファイルでは\n"
     "各行の最後にタブとファイル名が付きます。--json ではピークはどの形式でも\n"
     "フル スケールに対する比と dBFS です。\n",
     kCliHelpPeak},
    {"使い方: kadrune-cli save [オプション] [編集] ファイル...\n"
     "編集を加えて各ファイルをその場で書き直します。元のファイルは新しいファイルが\n"
     "完成してから置き換えます。編集のないファイルはそのままです。\n"
     "標準エラーの最後の行に、書いた・変わらない・失敗したファイルの数を示します。\n",
     kCliHelpSave},
    {"使い方: kadrune-cli export [オプション] [編集] ファイル 出力\n"
     "ファイルの切り抜いた範囲を、レベルとフェードを付けて出力に書きます。\n"
     "既にある出力は --force のときだけ置き換えます。\n",
     kCliHelpExport},
    {"使い方: kadrune-cli join [オプション] [編集] -o 出力 ファイル...\n"
     "各ファイルを切り抜いて処理し、順に出力に書きます。チャンネル、サンプル\n"
     "レート、ビット数 (整数か浮動小数点か) とスピーカー配置が同じでなければ\n"
     "なりません。通常と EXTENSIBLE のヘッダーは結合できます。出力は最初の\n"
     "ファイルのヘッダーを使います。-o がなければ最初の名前が出力です。既にある\n"
     "出力は --force のときだけ置き換えます。\n",
     kCliHelpJoin},
    {"使い方: kadrune-cli play [編集] ファイル\n"
     "切り抜いた範囲をレベルとフェードを付けて演奏します。Ctrl+C で止まります。\n",
     kCliHelpPlay},
    {"使い方: kadrune-cli loudness [オプション] [編集] ファイル...\n"
     "各ファイルの切り抜いた範囲を ITU-R BS.1770-4 / EBU R128 で測定し、タブ区切りで\n"
     "ファイル、統合ラウドネス (LUFS)、ラウドネス レンジ (LU)、サンプル ピーク\n"
     "(dBFS) とトゥルー ピーク (dBTP) を、指定の --level で表示します。\n"
     "--normalize-lufs では更に二つ: 設定するレベルと、それを決めた限度\n"
     "(target, ceiling または silent)。\n",
     kCliHelpLoudness},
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
    {"フォルダーではありません", kCliNotADirectory},
    {"同じ名前のファイルが二つあります:", kCliTwoNamed},
    {"二度指定されています", kCliNamedTwice},
    {"コマンドがありません", kCliNoCommand},
    {"0 から 32768000 のレベル、または +90.3dB までの dB のゲインを指定してください", kCliBadLevel},
    {"0 から 10 の整数の秒数を指定してください", kCliBadFade},
    {"-120 から 0 の dBFS を指定してください", kCliBadSilence},
    {"0 から 3600 の秒数を指定してください", kCliBadMargin},
    {"start, end または both を指定してください", kCliBadEnds},
    {"バイト数、または 's' を付けた秒数を指定してください", kCliBadPosition},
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
