<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AboutDlg</name>
    <message>
        <source>Kadruneのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Kadrune</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CSkipWaveDlg</name>
    <message>
        <source>Skip Wave</source>
        <translation>Skip Wave</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Before Skip</source>
        <translation>Before Skip</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>PLAY</translation>
    </message>
    <message>
        <source>After Skip</source>
        <translation>After Skip</translation>
    </message>
    <message>
        <source>Before Zoom</source>
        <translation>Before Zoom</translation>
    </message>
    <message>
        <source>After Zoom</source>
        <translation>After Zoom</translation>
    </message>
    <message>
        <source>CUT</source>
        <translation>CUT</translation>
    </message>
</context>
<context>
    <name>Command</name>
    <message>
        <source>新規にﾄﾞｷｭﾒﾝﾄを作成</source>
        <translation>Start a new, empty list</translation>
    </message>
    <message>
        <source>新規ﾌｧｲﾙ</source>
        <translation>New</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>既存のﾄﾞｷｭﾒﾝﾄを開く</source>
        <translation>Add existing WAV files to the list</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>開いているﾄﾞｷｭﾒﾝﾄを上書きして保存</source>
        <translation>Save the edits into the selected files</translation>
    </message>
    <message>
        <source>上書き保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開く...</source>
        <translation>Open Session...</translation>
    </message>
    <message>
        <source>保存したｾｯｼｮﾝのﾌｧｲﾙと編集を一覧に加える</source>
        <translation>Add the files and edits of a saved session to the list</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開く</source>
        <translation>Open Session</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存...</source>
        <translation>Save Session...</translation>
    </message>
    <message>
        <source>一覧のﾌｧｲﾙと保存していない編集をｾｯｼｮﾝとして保存</source>
        <translation>Save the listed files and their unsaved edits as a session</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存</source>
        <translation>Save Session</translation>
    </message>
    <message>
        <source>ｱｸﾃｨﾌﾞなﾄﾞｷｭﾒﾝﾄを印刷</source>
        <translation>Print the list</translation>
    </message>
    <message>
        <source>印刷</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾄﾞｷｭﾒﾝﾄの保存を指示</source>
        <translation>Quit Kadrune</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>直前に行った動作を元に戻す</source>
        <translation>Undo the last action</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>元に戻した動作をやり直す</source>
        <translation>Redo the action undone last</translation>
    </message>
    <message>
        <source>やり直し</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動</source>
        <translation>Cut the selection and put it on the clipboard</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存</source>
        <translation>Copy the selected rows to the clipboard</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け</source>
        <translation>Insert the clipboard contents</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>一覧から外す(&amp;D)</source>
        <translation>Remove from &amp;List</translation>
    </message>
    <message>
        <source>選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)</source>
        <translation>Remove the selected files from the list (the files stay as they are)</translation>
    </message>
    <message>
        <source>一覧から外す</source>
        <translation>Remove from List</translation>
    </message>
    <message>
        <source>演奏(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>曲を演奏する</source>
        <translation>Play the selected file</translation>
    </message>
    <message>
        <source>演奏</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>曲の演奏</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>演奏の停止</source>
        <translation>Stop playback</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正規化(&amp;N)</source>
        <translation>&amp;Normalize</translation>
    </message>
    <message>
        <source>音量を正規化する</source>
        <translation>Set the level so that the peak reaches full scale</translation>
    </message>
    <message>
        <source>正規化</source>
        <translation>Normalize</translation>
    </message>
    <message>
        <source>音量の正規化</source>
        <translation>Normalize</translation>
    </message>
    <message>
        <source>音量の調整(&amp;V)...</source>
        <translation>&amp;Volume...</translation>
    </message>
    <message>
        <source>音量を調整する</source>
        <translation>Set the level and the fades</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>音量の調整</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>切り抜き(&amp;K)...</source>
        <translation>S&amp;kip Wave...</translation>
    </message>
    <message>
        <source>曲の前後を切り抜く</source>
        <translation>Trim the start and the end of the file</translation>
    </message>
    <message>
        <source>切り抜き</source>
        <translation>Skip Wave</translation>
    </message>
    <message>
        <source>曲の切り抜き</source>
        <translation>Skip Wave</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽの測定(&amp;M)</source>
        <translation>&amp;Measure Loudness</translation>
    </message>
    <message>
        <source>選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る</source>
        <translation>Measure the loudness and the true peak of the selected files</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽの測定</source>
        <translation>Measure Loudness</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽ正規化(&amp;L)...</source>
        <translation>&amp;Loudness Normalize...</translation>
    </message>
    <message>
        <source>選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる</source>
        <translation>Set the level of the selected files to a loudness target</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽ正規化</source>
        <translation>Loudness Normalize</translation>
    </message>
    <message>
        <source>結合(&amp;J)...</source>
        <translation>&amp;Join...</translation>
    </message>
    <message>
        <source>複数のﾌｧｲﾙを１つにする</source>
        <translation>Join several files into one</translation>
    </message>
    <message>
        <source>結合</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>滑らかなﾌｪｰﾄﾞ(&amp;F)</source>
        <translation>Smooth &amp;Fades</translation>
    </message>
    <message>
        <source>ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える</source>
        <translation>Ramp the fades sample by sample instead of block by block</translation>
    </message>
    <message>
        <source>滑らかなﾌｪｰﾄﾞ</source>
        <translation>Smooth Fades</translation>
    </message>
    <message>
        <source>無音部分のﾄﾘﾑ(&amp;T)...</source>
        <translation>&amp;Trim Silence...</translation>
    </message>
    <message>
        <source>選択した曲の前後の無音部分を切り抜く</source>
        <translation>Trim the silence at the start and the end of the selected files</translation>
    </message>
    <message>
        <source>無音部分のﾄﾘﾑ</source>
        <translation>Trim Silence</translation>
    </message>
    <message>
        <source>形式の変換...</source>
        <translation>Convert Format...</translation>
    </message>
    <message>
        <source>選択した曲を保存する形式 (周波数、ﾋﾞｯﾄ、ﾁｬﾝﾈﾙ) を決める</source>
        <translation>Set the format the selected files are saved in (rate, bits, channels)</translation>
    </message>
    <message>
        <source>形式の変換</source>
        <translation>Convert Format</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示/非表示</source>
        <translation>Show or hide the toolbar</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示切り替え</source>
        <translation>Toggle Toolbar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示</source>
        <translation>Show or hide the status bar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え</source>
        <translation>Toggle Status Bar</translation>
    </message>
    <message>
        <source>次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</source>
        <translation>Switch to the next window pane</translation>
    </message>
    <message>
        <source>次のﾍﾟｲﾝ</source>
        <translation>Next Pane</translation>
    </message>
    <message>
        <source>前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</source>
        <translation>Switch back to the previous window pane</translation>
    </message>
    <message>
        <source>前のﾍﾟｲﾝ</source>
        <translation>Previous Pane</translation>
    </message>
    <message>
        <source>Kadrune のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Kadrune...</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示</source>
        <translation>Show the program's information, version and copyright</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>ｳｪｰﾌﾞ(&amp;W)</source>
        <translation>&amp;Wave</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ポップアップ</source>
        <translation>Popup</translation>
    </message>
</context>
<context>
    <name>ConvertDlg</name>
    <message>
        <source>Convert Format</source>
        <translation>Convert Format</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Dither</source>
        <translation>Dither</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>言語(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>ｼｽﾃﾑの設定(&amp;S)</source>
        <translation>The &amp;System's</translation>
    </message>
    <message>
        <source>次回の起動から、この言語で表示</source>
        <translation>Shown in this language from the next start</translation>
    </message>
</context>
<context>
    <name>LoudnessDlg</name>
    <message>
        <source>Loudness Normalize</source>
        <translation>Loudness Normalize</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>-23 LUFS (EBU R128)</source>
        <translation>-23 LUFS (EBU R128)</translation>
    </message>
    <message>
        <source>-16 LUFS</source>
        <translation>-16 LUFS</translation>
    </message>
    <message>
        <source>-14 LUFS</source>
        <translation>-14 LUFS</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source> LUFS</source>
        <translation> LUFS</translation>
    </message>
    <message>
        <source>True Peak Ceiling</source>
        <translation>True Peak Ceiling</translation>
    </message>
    <message>
        <source> dBTP</source>
        <translation> dBTP</translation>
    </message>
    <message>
        <source>Album: one level for all selected files</source>
        <translation>Album: one level for all selected files</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>ﾚﾃﾞｨ</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>ｶﾅ</source>
        <translation>KANA</translation>
    </message>
    <message>
        <source>曲を演奏できませんでした</source>
        <translation>The file could not be played</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽを測定できませんでした</source>
        <translation>The loudness could not be measured</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙがﾃﾞｰﾀの途中で終わっています: %2 ﾊﾞｲﾄのうち %1 ﾊﾞｲﾄ</source>
        <translation>The file ends inside its data: %1 of the %2 bytes it claims are there</translation>
    </message>
    <message>
        <source>無音部分を探せませんでした</source>
        <translation>The silence could not be found</translation>
    </message>
    <message>
        <source>すべて無音のため、そのままにしたﾌｧｲﾙ:</source>
        <translation>Left as they are, as they are silent throughout:</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを一覧に加えています</source>
        <translation>Adding files to the list</translation>
    </message>
    <message>
        <source>保存していない変更があります。一覧を空にしますか?</source>
        <translation>There are unsaved edits. Clear the list?</translation>
    </message>
    <message>
        <source>Kadrune ｾｯｼｮﾝ (*.kadrune)</source>
        <translation>Kadrune Sessions (*.kadrune)</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開けませんでした</source>
        <translation>The session could not be opened</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存できませんでした</source>
        <translation>The session could not be saved</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存した後に変更されたため、編集を取り消したﾌｧｲﾙ:</source>
        <translation>Edits dropped, as these files changed after the session was saved:</translation>
    </message>
    <message>
        <source>保存していない変更があります。終了する前にｾｯｼｮﾝを保存しますか?</source>
        <translation>There are unsaved edits. Save them as a session before quitting?</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存(&amp;S)</source>
        <translation>&amp;Save Session</translation>
    </message>
    <message>
        <source>保存しない(&amp;N)</source>
        <translation>&amp;Don't Save</translation>
    </message>
    <message>
        <source>前回の Kadrune が終了した後に変更されたため、編集を復元しなかったﾌｧｲﾙ:</source>
        <translation>Edits not restored, as these files changed since Kadrune last ended:</translation>
    </message>
    <message>
        <source>前回の Kadrune は正常に終了しませんでした (強制終了、異常終了、またはﾛｸﾞｱｳﾄ)。そのときの一覧と編集 (%1 ﾌｧｲﾙ) を復元しますか?</source>
        <translation>Kadrune did not end normally last time (it was killed, crashed or the session ended). Restore the list and edits it kept (%1 files)?</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>ｸﾘｯﾌﾟ</source>
        <translation>clips</translation>
    </message>
    <message>
        <source>too short</source>
        <translation>too short</translation>
    </message>
    <message>
        <source>%1 LUFS (ﾚﾍﾞﾙ %2)
測定値 %3 LUFS, ﾚﾝｼﾞ %4 LU</source>
        <translation>%1 LUFS (level %2)
measured %3 LUFS, range %4 LU</translation>
    </message>
    <message>
        <source>%1 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %2 dBFS (ﾚﾍﾞﾙ %3)
測定値 %4 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %5 dBFS</source>
        <translation>%1 dBTP, sample peak %2 dBFS (level %3)
measured %4 dBTP, sample peak %5 dBFS</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙを %2 dB 超えます</source>
        <translation>Sample peak %1 dBFS: %2 dB over full scale</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙまで %2 dB</source>
        <translation>Sample peak %1 dBFS: %2 dB below full scale</translation>
    </message>
    <message>
        <source>浮動小数点: ｸﾘｯﾌﾟしません (ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS)</source>
        <translation>Floating point: does not clip (sample peak %1 dBFS)</translation>
    </message>
    <message>
        <source>目標 %1 LUFS で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</source>
        <translation>Set by the target of %1 LUFS: level %2, expected %3 LUFS / %4 dBTP</translation>
    </message>
    <message>
        <source>ﾄｩﾙｰ ﾋﾟｰｸ上限 %1 dBTP で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</source>
        <translation>Set by the true peak ceiling of %1 dBTP: level %2, expected %3 LUFS / %4 dBTP</translation>
    </message>
    <message>
        <source>無音: ﾚﾍﾞﾙはそのまま</source>
        <translation>Silent: level left as it was</translation>
    </message>
    <message>
        <source>%1: ﾚﾍﾞﾙはそのまま</source>
        <translation>%1: level left as it was</translation>
    </message>
    <message>
        <source>
ﾌｪｰﾄﾞ前の値です; Loudness Normalize はﾌｪｰﾄﾞ後で決めます</source>
        <translation>
Figures before the fades; Loudness Normalize decides after them</translation>
    </message>
    <message>
        <source> (ｱﾙﾊﾞﾑ)</source>
        <translation> (album)</translation>
    </message>
    <message>
        <source>Kadruneのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Kadrune</translation>
    </message>
    <message>
        <source>Please wait</source>
        <translation>Please wait</translation>
    </message>
    <message>
        <source>Volume Control</source>
        <translation>Volume Control</translation>
    </message>
    <message>
        <source>Main Volume</source>
        <translation>Main Volume</translation>
    </message>
    <message>
        <source>Fade In</source>
        <translation>Fade In</translation>
    </message>
    <message>
        <source>Fade Out</source>
        <translation>Fade Out</translation>
    </message>
    <message>
        <source>形式の変換</source>
        <translation>Convert Format</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾘﾝｸﾞ周波数(&amp;R)</source>
        <translation>Sample &amp;rate</translation>
    </message>
    <message>
        <source>ﾋﾞｯﾄ(&amp;B)</source>
        <translation>&amp;Bits</translation>
    </message>
    <message>
        <source>ﾁｬﾝﾈﾙ(&amp;C)</source>
        <translation>&amp;Channels</translation>
    </message>
    <message>
        <source>ﾃﾞｨｻﾞ(&amp;D)</source>
        <translation>&amp;Dither</translation>
    </message>
    <message>
        <source>元のまま</source>
        <translation>As the source</translation>
    </message>
    <message>
        <source>1 (ﾓﾉﾗﾙ)</source>
        <translation>1 (mono)</translation>
    </message>
    <message>
        <source>2 (ｽﾃﾚｵ)</source>
        <translation>2 (stereo)</translation>
    </message>
    <message>
        <source>%1 ﾋﾞｯﾄ整数</source>
        <translation>%1-bit integer</translation>
    </message>
    <message>
        <source>%1 ﾋﾞｯﾄ浮動小数点</source>
        <translation>%1-bit float</translation>
    </message>
    <message>
        <source>TPDF</source>
        <translation>TPDF</translation>
    </message>
    <message>
        <source>ﾉｲｽﾞ ｼｪｰﾋﾟﾝｸﾞ</source>
        <translation>Noise shaped</translation>
    </message>
    <message>
        <source>なし (丸めのみ)</source>
        <translation>None (rounding only)</translation>
    </message>
    <message>
        <source>形式を変換できないﾌｧｲﾙ:</source>
        <translation>Files that cannot take this format:</translation>
    </message>
    <message>
        <source>保存時に %1 へ変換</source>
        <translation>Converted when saved: %1</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ一覧</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>一覧に追加したﾌｧｲﾙとその編集。各ｾﾙの説明に正確な値があります</source>
        <translation>The files listed and their edits; each cell's description has its exact value</translation>
    </message>
    <message>
        <source>音量 (1000 分の 1 の単位、または -3 dB のように dB で)</source>
        <translation>Level (in thousandths, or in dB such as -3 dB)</translation>
    </message>
    <message>
        <source>秒数 (0 から 10)</source>
        <translation>Seconds (0 to 10)</translation>
    </message>
    <message>
        <source>開始点</source>
        <translation>Start point</translation>
    </message>
    <message>
        <source>終了点</source>
        <translation>End point</translation>
    </message>
    <message>
        <source>←→ で 10 ﾐﾘ秒、Ctrl+←→ で 1 ﾌﾚｰﾑ、PageUp/PageDown で 1 秒、Home/End で端へ</source>
        <translation>Left/Right: 10 ms, Ctrl+Left/Right: one frame, PageUp/PageDown: 1 s, Home/End: to the ends</translation>
    </message>
    <message>
        <source>時刻 (h:mm:ss.mmm、または 6.5 のように秒数で)</source>
        <translation>Time (h:mm:ss.mmm, or seconds such as 6.5)</translation>
    </message>
    <message>
        <source>開始点から再生</source>
        <translation>Play from the start point</translation>
    </message>
    <message>
        <source>終了点まで再生</source>
        <translation>Play up to the end point</translation>
    </message>
    <message>
        <source>開始点から 3 秒間を試聴します</source>
        <translation>Plays 3 seconds from the start point</translation>
    </message>
    <message>
        <source>終了点までの 3 秒間を試聴します</source>
        <translation>Plays the 3 seconds up to the end point</translation>
    </message>
    <message>
        <source>切り出し</source>
        <translation>Cut out</translation>
    </message>
    <message>
        <source>開始点から終了点までを新しいﾌｧｲﾙに書き出します</source>
        <translation>Writes the region from the start point to the end point to a new file</translation>
    </message>
    <message>
        <source>Skip Wave</source>
        <translation>Skip Wave</translation>
    </message>
    <message>
        <source>長さ </source>
        <translation>Length </translation>
    </message>
    <message>
        <source>Loudness Normalize</source>
        <translation>Loudness Normalize</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>True Peak Ceiling</source>
        <translation>True Peak Ceiling</translation>
    </message>
    <message>
        <source>Album: one level for all selected files</source>
        <translation>Album: one level for all selected files</translation>
    </message>
    <message>
        <source>Trim Silence</source>
        <translation>Trim Silence</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Margin</translation>
    </message>
    <message>
        <source>Ends</source>
        <translation>Ends</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Both</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>残りをｷｬﾝｾﾙ(&amp;R)</source>
        <translation>Cancel the &amp;Rest</translation>
    </message>
    <message>
        <source>このﾌｧｲﾙと残りのﾌｧｲﾙをすべてｷｬﾝｾﾙします (Shift+Esc)</source>
        <translation>Cancels this file and all the remaining ones (Shift+Esc)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを開けませんでした</source>
        <translation>The file could not be opened</translation>
    </message>
    <message>
        <source>一覧に追加した後に変更されたため、開けなかったﾌｧｲﾙ:</source>
        <translation>Not opened, as these files changed since they were listed:</translation>
    </message>
    <message>
        <source>%1 個のﾌｧｲﾙを保存しました</source>
        <translation>%1 files saved</translation>
    </message>
</context>
<context>
    <name>TrimSilenceDlg</name>
    <message>
        <source>Trim Silence</source>
        <translation>Trim Silence</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source> dBFS</source>
        <translation> dBFS</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Margin</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Ends</source>
        <translation>Ends</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Both</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VolumeDlg</name>
    <message>
        <source>Volume Control</source>
        <translation>Volume Control</translation>
    </message>
    <message>
        <source>Fade In</source>
        <translation>Fade In</translation>
    </message>
    <message>
        <source>Fade Out</source>
        <translation>Fade Out</translation>
    </message>
    <message>
        <source>Main Volume</source>
        <translation>Main Volume</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WaitDlg</name>
    <message>
        <source>Please wait</source>
        <translation>Please wait</translation>
    </message>
</context>
</TS>
