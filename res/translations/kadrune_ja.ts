<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AboutDlg</name>
    <message>
        <source>Kadruneのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Kadruneのﾊﾞｰｼﾞｮﾝ情報</translation>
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
        <translation>ｷｬﾝｾﾙ</translation>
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
        <translation>新規にﾄﾞｷｭﾒﾝﾄを作成</translation>
    </message>
    <message>
        <source>新規ﾌｧｲﾙ</source>
        <translation>新規ﾌｧｲﾙ</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>開く(&amp;O)...</translation>
    </message>
    <message>
        <source>既存のﾄﾞｷｭﾒﾝﾄを開く</source>
        <translation>既存のﾄﾞｷｭﾒﾝﾄを開く</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>上書き保存(&amp;S)</translation>
    </message>
    <message>
        <source>開いているﾄﾞｷｭﾒﾝﾄを上書きして保存</source>
        <translation>開いているﾄﾞｷｭﾒﾝﾄを上書きして保存</translation>
    </message>
    <message>
        <source>上書き保存</source>
        <translation>上書き保存</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開く...</source>
        <translation>ｾｯｼｮﾝを開く...</translation>
    </message>
    <message>
        <source>保存したｾｯｼｮﾝのﾌｧｲﾙと編集を一覧に加える</source>
        <translation>保存したｾｯｼｮﾝのﾌｧｲﾙと編集を一覧に加える</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開く</source>
        <translation>ｾｯｼｮﾝを開く</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存...</source>
        <translation>ｾｯｼｮﾝを保存...</translation>
    </message>
    <message>
        <source>一覧のﾌｧｲﾙと保存していない編集をｾｯｼｮﾝとして保存</source>
        <translation>一覧のﾌｧｲﾙと保存していない編集をｾｯｼｮﾝとして保存</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存</source>
        <translation>ｾｯｼｮﾝを保存</translation>
    </message>
    <message>
        <source>ｱｸﾃｨﾌﾞなﾄﾞｷｭﾒﾝﾄを印刷</source>
        <translation>ｱｸﾃｨﾌﾞなﾄﾞｷｭﾒﾝﾄを印刷</translation>
    </message>
    <message>
        <source>印刷</source>
        <translation>印刷</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</source>
        <translation>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾄﾞｷｭﾒﾝﾄの保存を指示</source>
        <translation>ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾄﾞｷｭﾒﾝﾄの保存を指示</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>直前に行った動作を元に戻す</source>
        <translation>直前に行った動作を元に戻す</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>やり直し(&amp;R)</translation>
    </message>
    <message>
        <source>元に戻した動作をやり直す</source>
        <translation>元に戻した動作をやり直す</translation>
    </message>
    <message>
        <source>やり直し</source>
        <translation>やり直し</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動</source>
        <translation>選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>切り取り</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)</source>
        <translation>ｺﾋﾟｰ(&amp;C)</translation>
    </message>
    <message>
        <source>選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存</source>
        <translation>選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ</source>
        <translation>ｺﾋﾟｰ</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け</source>
        <translation>ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>貼り付け</translation>
    </message>
    <message>
        <source>一覧から外す(&amp;D)</source>
        <translation>一覧から外す(&amp;D)</translation>
    </message>
    <message>
        <source>選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)</source>
        <translation>選択した曲を一覧から外す (ﾌｧｲﾙはそのまま)</translation>
    </message>
    <message>
        <source>一覧から外す</source>
        <translation>一覧から外す</translation>
    </message>
    <message>
        <source>演奏(&amp;P)</source>
        <translation>演奏(&amp;P)</translation>
    </message>
    <message>
        <source>曲を演奏する</source>
        <translation>曲を演奏する</translation>
    </message>
    <message>
        <source>演奏</source>
        <translation>演奏</translation>
    </message>
    <message>
        <source>曲の演奏</source>
        <translation>曲の演奏</translation>
    </message>
    <message>
        <source>停止(&amp;S)</source>
        <translation>停止(&amp;S)</translation>
    </message>
    <message>
        <source>演奏の停止</source>
        <translation>演奏の停止</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>正規化(&amp;N)</source>
        <translation>正規化(&amp;N)</translation>
    </message>
    <message>
        <source>音量を正規化する</source>
        <translation>音量を正規化する</translation>
    </message>
    <message>
        <source>正規化</source>
        <translation>正規化</translation>
    </message>
    <message>
        <source>音量の正規化</source>
        <translation>音量の正規化</translation>
    </message>
    <message>
        <source>音量の調整(&amp;V)...</source>
        <translation>音量の調整(&amp;V)...</translation>
    </message>
    <message>
        <source>音量を調整する</source>
        <translation>音量を調整する</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>音量の調整</source>
        <translation>音量の調整</translation>
    </message>
    <message>
        <source>切り抜き(&amp;K)...</source>
        <translation>切り抜き(&amp;K)...</translation>
    </message>
    <message>
        <source>曲の前後を切り抜く</source>
        <translation>曲の前後を切り抜く</translation>
    </message>
    <message>
        <source>切り抜き</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>曲の切り抜き</source>
        <translation>曲の切り抜き</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽの測定(&amp;M)</source>
        <translation>ﾗｳﾄﾞﾈｽの測定(&amp;M)</translation>
    </message>
    <message>
        <source>選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る</source>
        <translation>選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽの測定</source>
        <translation>ﾗｳﾄﾞﾈｽの測定</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽ正規化(&amp;L)...</source>
        <translation>ﾗｳﾄﾞﾈｽ正規化(&amp;L)...</translation>
    </message>
    <message>
        <source>選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる</source>
        <translation>選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽ正規化</source>
        <translation>ﾗｳﾄﾞﾈｽ正規化</translation>
    </message>
    <message>
        <source>結合(&amp;J)...</source>
        <translation>結合(&amp;J)...</translation>
    </message>
    <message>
        <source>複数のﾌｧｲﾙを１つにする</source>
        <translation>複数のﾌｧｲﾙを１つにする</translation>
    </message>
    <message>
        <source>結合</source>
        <translation>結合</translation>
    </message>
    <message>
        <source>滑らかなﾌｪｰﾄﾞ(&amp;F)</source>
        <translation>滑らかなﾌｪｰﾄﾞ(&amp;F)</translation>
    </message>
    <message>
        <source>ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える</source>
        <translation>ﾌｪｰﾄﾞの音量を1ﾌﾞﾛｯｸごとでなく1ｻﾝﾌﾟﾙごとに変える</translation>
    </message>
    <message>
        <source>滑らかなﾌｪｰﾄﾞ</source>
        <translation>滑らかなﾌｪｰﾄﾞ</translation>
    </message>
    <message>
        <source>無音部分のﾄﾘﾑ(&amp;T)...</source>
        <translation>無音部分のﾄﾘﾑ(&amp;T)...</translation>
    </message>
    <message>
        <source>選択した曲の前後の無音部分を切り抜く</source>
        <translation>選択した曲の前後の無音部分を切り抜く</translation>
    </message>
    <message>
        <source>無音部分のﾄﾘﾑ</source>
        <translation>無音部分のﾄﾘﾑ</translation>
    </message>
    <message>
        <source>形式の変換...</source>
        <translation>形式の変換...</translation>
    </message>
    <message>
        <source>選択した曲を保存する形式 (周波数、ﾋﾞｯﾄ、ﾁｬﾝﾈﾙ) を決める</source>
        <translation>選択した曲を保存する形式 (周波数、ﾋﾞｯﾄ、ﾁｬﾝﾈﾙ) を決める</translation>
    </message>
    <message>
        <source>形式の変換</source>
        <translation>形式の変換</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation>ﾂｰﾙ ﾊﾞｰ(&amp;T)</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示/非表示</source>
        <translation>ﾂｰﾙ ﾊﾞｰの表示/非表示</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示切り替え</source>
        <translation>ﾂｰﾙ ﾊﾞｰの表示切り替え</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示</source>
        <translation>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え</source>
        <translation>ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え</translation>
    </message>
    <message>
        <source>次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</source>
        <translation>次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</translation>
    </message>
    <message>
        <source>次のﾍﾟｲﾝ</source>
        <translation>次のﾍﾟｲﾝ</translation>
    </message>
    <message>
        <source>前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</source>
        <translation>前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え</translation>
    </message>
    <message>
        <source>前のﾍﾟｲﾝ</source>
        <translation>前のﾍﾟｲﾝ</translation>
    </message>
    <message>
        <source>Kadrune のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>Kadrune のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示</source>
        <translation>ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>ﾊﾞｰｼﾞｮﾝ情報</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>ﾌｧｲﾙ(&amp;F)</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>ｳｪｰﾌﾞ(&amp;W)</source>
        <translation>ｳｪｰﾌﾞ(&amp;W)</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>ﾍﾙﾌﾟ(&amp;H)</translation>
    </message>
    <message>
        <source>ポップアップ</source>
        <translation>ポップアップ</translation>
    </message>
</context>
<context>
    <name>ConvertDlg</name>
    <message>
        <source>Convert Format</source>
        <translation>形式の変換</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>ｻﾝﾌﾟﾘﾝｸﾞ周波数</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>ﾋﾞｯﾄ</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>ﾁｬﾝﾈﾙ</translation>
    </message>
    <message>
        <source>Dither</source>
        <translation>ﾃﾞｨｻﾞ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ｷｬﾝｾﾙ</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>言語(&amp;L)</source>
        <translation>言語(&amp;L)</translation>
    </message>
    <message>
        <source>ｼｽﾃﾑの設定(&amp;S)</source>
        <translation>ｼｽﾃﾑの設定(&amp;S)</translation>
    </message>
    <message>
        <source>次回の起動から、この言語で表示</source>
        <translation>次回の起動から、この言語で表示</translation>
    </message>
</context>
<context>
    <name>LoudnessDlg</name>
    <message>
        <source>Loudness Normalize</source>
        <translation>ﾗｳﾄﾞﾈｽ正規化</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目標</translation>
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
        <translation>その他</translation>
    </message>
    <message>
        <source> LUFS</source>
        <translation> LUFS</translation>
    </message>
    <message>
        <source>True Peak Ceiling</source>
        <translation>ﾄｩﾙｰ ﾋﾟｰｸ上限</translation>
    </message>
    <message>
        <source> dBTP</source>
        <translation> dBTP</translation>
    </message>
    <message>
        <source>Album: one level for all selected files</source>
        <translation>ｱﾙﾊﾞﾑ: 選択したすべてのﾌｧｲﾙに1つのﾚﾍﾞﾙ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>ｷｬﾝｾﾙ</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>無題</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>ﾚﾃﾞｨ</source>
        <translation>ﾚﾃﾞｨ</translation>
    </message>
    <message>
        <source>ｶﾅ</source>
        <translation>ｶﾅ</translation>
    </message>
    <message>
        <source>曲を演奏できませんでした</source>
        <translation>曲を演奏できませんでした</translation>
    </message>
    <message>
        <source>ﾗｳﾄﾞﾈｽを測定できませんでした</source>
        <translation>ﾗｳﾄﾞﾈｽを測定できませんでした</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙがﾃﾞｰﾀの途中で終わっています: %2 ﾊﾞｲﾄのうち %1 ﾊﾞｲﾄ</source>
        <translation>ﾌｧｲﾙがﾃﾞｰﾀの途中で終わっています: %2 ﾊﾞｲﾄのうち %1 ﾊﾞｲﾄ</translation>
    </message>
    <message>
        <source>無音部分を探せませんでした</source>
        <translation>無音部分を探せませんでした</translation>
    </message>
    <message>
        <source>すべて無音のため、そのままにしたﾌｧｲﾙ:</source>
        <translation>すべて無音のため、そのままにしたﾌｧｲﾙ:</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを一覧に加えています</source>
        <translation>ﾌｧｲﾙを一覧に加えています</translation>
    </message>
    <message>
        <source>保存していない変更があります。一覧を空にしますか?</source>
        <translation>保存していない変更があります。一覧を空にしますか?</translation>
    </message>
    <message>
        <source>Kadrune ｾｯｼｮﾝ (*.kadrune)</source>
        <translation>Kadrune ｾｯｼｮﾝ (*.kadrune)</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを開けませんでした</source>
        <translation>ｾｯｼｮﾝを開けませんでした</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存できませんでした</source>
        <translation>ｾｯｼｮﾝを保存できませんでした</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存した後に変更されたため、編集を取り消したﾌｧｲﾙ:</source>
        <translation>ｾｯｼｮﾝを保存した後に変更されたため、編集を取り消したﾌｧｲﾙ:</translation>
    </message>
    <message>
        <source>保存していない変更があります。終了する前にｾｯｼｮﾝを保存しますか?</source>
        <translation>保存していない変更があります。終了する前にｾｯｼｮﾝを保存しますか?</translation>
    </message>
    <message>
        <source>ｾｯｼｮﾝを保存(&amp;S)</source>
        <translation>ｾｯｼｮﾝを保存(&amp;S)</translation>
    </message>
    <message>
        <source>保存しない(&amp;N)</source>
        <translation>保存しない(&amp;N)</translation>
    </message>
    <message>
        <source>前回の Kadrune が終了した後に変更されたため、編集を復元しなかったﾌｧｲﾙ:</source>
        <translation>前回の Kadrune が終了した後に変更されたため、編集を復元しなかったﾌｧｲﾙ:</translation>
    </message>
    <message>
        <source>前回の Kadrune は正常に終了しませんでした (強制終了、異常終了、またはﾛｸﾞｱｳﾄ)。そのときの一覧と編集 (%1 ﾌｧｲﾙ) を復元しますか?</source>
        <translation>前回の Kadrune は正常に終了しませんでした (強制終了、異常終了、またはﾛｸﾞｱｳﾄ)。そのときの一覧と編集 (%1 ﾌｧｲﾙ) を復元しますか?</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ</source>
        <translation>ﾂｰﾙ ﾊﾞｰ</translation>
    </message>
    <message>
        <source>ｸﾘｯﾌﾟ</source>
        <translation>ｸﾘｯﾌﾟ</translation>
    </message>
    <message>
        <source>too short</source>
        <translation>短すぎ</translation>
    </message>
    <message>
        <source>%1 LUFS (ﾚﾍﾞﾙ %2)
測定値 %3 LUFS, ﾚﾝｼﾞ %4 LU</source>
        <translation>%1 LUFS (ﾚﾍﾞﾙ %2)
測定値 %3 LUFS, ﾚﾝｼﾞ %4 LU</translation>
    </message>
    <message>
        <source>%1 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %2 dBFS (ﾚﾍﾞﾙ %3)
測定値 %4 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %5 dBFS</source>
        <translation>%1 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %2 dBFS (ﾚﾍﾞﾙ %3)
測定値 %4 dBTP, ｻﾝﾌﾟﾙ ﾋﾟｰｸ %5 dBFS</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙを %2 dB 超えます</source>
        <translation>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙを %2 dB 超えます</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙまで %2 dB</source>
        <translation>ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS: ﾌﾙｽｹｰﾙまで %2 dB</translation>
    </message>
    <message>
        <source>浮動小数点: ｸﾘｯﾌﾟしません (ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS)</source>
        <translation>浮動小数点: ｸﾘｯﾌﾟしません (ｻﾝﾌﾟﾙ ﾋﾟｰｸ %1 dBFS)</translation>
    </message>
    <message>
        <source>目標 %1 LUFS で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</source>
        <translation>目標 %1 LUFS で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</translation>
    </message>
    <message>
        <source>ﾄｩﾙｰ ﾋﾟｰｸ上限 %1 dBTP で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</source>
        <translation>ﾄｩﾙｰ ﾋﾟｰｸ上限 %1 dBTP で決定: ﾚﾍﾞﾙ %2, 予想 %3 LUFS / %4 dBTP</translation>
    </message>
    <message>
        <source>無音: ﾚﾍﾞﾙはそのまま</source>
        <translation>無音: ﾚﾍﾞﾙはそのまま</translation>
    </message>
    <message>
        <source>%1: ﾚﾍﾞﾙはそのまま</source>
        <translation>%1: ﾚﾍﾞﾙはそのまま</translation>
    </message>
    <message>
        <source>
ﾌｪｰﾄﾞ前の値です; Loudness Normalize はﾌｪｰﾄﾞ後で決めます</source>
        <translation>
ﾌｪｰﾄﾞ前の値です; Loudness Normalize はﾌｪｰﾄﾞ後で決めます</translation>
    </message>
    <message>
        <source> (ｱﾙﾊﾞﾑ)</source>
        <translation> (ｱﾙﾊﾞﾑ)</translation>
    </message>
    <message>
        <source>Kadruneのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Kadruneのﾊﾞｰｼﾞｮﾝ情報</translation>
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
        <translation>形式の変換</translation>
    </message>
    <message>
        <source>ｻﾝﾌﾟﾘﾝｸﾞ周波数(&amp;R)</source>
        <translation>ｻﾝﾌﾟﾘﾝｸﾞ周波数(&amp;R)</translation>
    </message>
    <message>
        <source>ﾋﾞｯﾄ(&amp;B)</source>
        <translation>ﾋﾞｯﾄ(&amp;B)</translation>
    </message>
    <message>
        <source>ﾁｬﾝﾈﾙ(&amp;C)</source>
        <translation>ﾁｬﾝﾈﾙ(&amp;C)</translation>
    </message>
    <message>
        <source>ﾃﾞｨｻﾞ(&amp;D)</source>
        <translation>ﾃﾞｨｻﾞ(&amp;D)</translation>
    </message>
    <message>
        <source>元のまま</source>
        <translation>元のまま</translation>
    </message>
    <message>
        <source>1 (ﾓﾉﾗﾙ)</source>
        <translation>1 (ﾓﾉﾗﾙ)</translation>
    </message>
    <message>
        <source>2 (ｽﾃﾚｵ)</source>
        <translation>2 (ｽﾃﾚｵ)</translation>
    </message>
    <message>
        <source>%1 ﾋﾞｯﾄ整数</source>
        <translation>%1 ﾋﾞｯﾄ整数</translation>
    </message>
    <message>
        <source>%1 ﾋﾞｯﾄ浮動小数点</source>
        <translation>%1 ﾋﾞｯﾄ浮動小数点</translation>
    </message>
    <message>
        <source>TPDF</source>
        <translation>TPDF</translation>
    </message>
    <message>
        <source>ﾉｲｽﾞ ｼｪｰﾋﾟﾝｸﾞ</source>
        <translation>ﾉｲｽﾞ ｼｪｰﾋﾟﾝｸﾞ</translation>
    </message>
    <message>
        <source>なし (丸めのみ)</source>
        <translation>なし (丸めのみ)</translation>
    </message>
    <message>
        <source>形式を変換できないﾌｧｲﾙ:</source>
        <translation>形式を変換できないﾌｧｲﾙ:</translation>
    </message>
    <message>
        <source>保存時に %1 へ変換</source>
        <translation>保存時に %1 へ変換</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ一覧</source>
        <translation>ﾌｧｲﾙ一覧</translation>
    </message>
    <message>
        <source>一覧に追加したﾌｧｲﾙとその編集。各ｾﾙの説明に正確な値があります</source>
        <translation>一覧に追加したﾌｧｲﾙとその編集。各ｾﾙの説明に正確な値があります</translation>
    </message>
    <message>
        <source>音量 (1000 分の 1 の単位、または -3 dB のように dB で)</source>
        <translation>音量 (1000 分の 1 の単位、または -3 dB のように dB で)</translation>
    </message>
    <message>
        <source>秒数 (0 から 10)</source>
        <translation>秒数 (0 から 10)</translation>
    </message>
    <message>
        <source>開始点</source>
        <translation>開始点</translation>
    </message>
    <message>
        <source>終了点</source>
        <translation>終了点</translation>
    </message>
    <message>
        <source>←→ で 10 ﾐﾘ秒、Ctrl+←→ で 1 ﾌﾚｰﾑ、PageUp/PageDown で 1 秒、Home/End で端へ</source>
        <translation>←→ で 10 ﾐﾘ秒、Ctrl+←→ で 1 ﾌﾚｰﾑ、PageUp/PageDown で 1 秒、Home/End で端へ</translation>
    </message>
    <message>
        <source>時刻 (h:mm:ss.mmm、または 6.5 のように秒数で)</source>
        <translation>時刻 (h:mm:ss.mmm、または 6.5 のように秒数で)</translation>
    </message>
    <message>
        <source>開始点から再生</source>
        <translation>開始点から再生</translation>
    </message>
    <message>
        <source>終了点まで再生</source>
        <translation>終了点まで再生</translation>
    </message>
    <message>
        <source>開始点から 3 秒間を試聴します</source>
        <translation>開始点から 3 秒間を試聴します</translation>
    </message>
    <message>
        <source>終了点までの 3 秒間を試聴します</source>
        <translation>終了点までの 3 秒間を試聴します</translation>
    </message>
    <message>
        <source>切り出し</source>
        <translation>切り出し</translation>
    </message>
    <message>
        <source>開始点から終了点までを新しいﾌｧｲﾙに書き出します</source>
        <translation>開始点から終了点までを新しいﾌｧｲﾙに書き出します</translation>
    </message>
    <message>
        <source>Skip Wave</source>
        <translation>Skip Wave</translation>
    </message>
    <message>
        <source>長さ </source>
        <translation>長さ </translation>
    </message>
    <message>
        <source>Loudness Normalize</source>
        <translation>ﾗｳﾄﾞﾈｽ正規化</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目標</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>True Peak Ceiling</source>
        <translation>ﾄｩﾙｰ ﾋﾟｰｸ上限</translation>
    </message>
    <message>
        <source>Album: one level for all selected files</source>
        <translation>ｱﾙﾊﾞﾑ: 選択したすべてのﾌｧｲﾙに1つのﾚﾍﾞﾙ</translation>
    </message>
    <message>
        <source>Trim Silence</source>
        <translation>無音部分のﾄﾘﾑ</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>余白</translation>
    </message>
    <message>
        <source>Ends</source>
        <translation>切り抜く端</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>先頭</translation>
    </message>
    <message>
        <source>End</source>
        <translation>末尾</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>両方</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>ｷｬﾝｾﾙ</translation>
    </message>
    <message>
        <source>残りをｷｬﾝｾﾙ(&amp;R)</source>
        <translation>残りをｷｬﾝｾﾙ(&amp;R)</translation>
    </message>
    <message>
        <source>このﾌｧｲﾙと残りのﾌｧｲﾙをすべてｷｬﾝｾﾙします (Shift+Esc)</source>
        <translation>このﾌｧｲﾙと残りのﾌｧｲﾙをすべてｷｬﾝｾﾙします (Shift+Esc)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを開けませんでした</source>
        <translation>ﾌｧｲﾙを開けませんでした</translation>
    </message>
    <message>
        <source>一覧に追加した後に変更されたため、開けなかったﾌｧｲﾙ:</source>
        <translation>一覧に追加した後に変更されたため、開けなかったﾌｧｲﾙ:</translation>
    </message>
    <message>
        <source>%1 個のﾌｧｲﾙを保存しました</source>
        <translation>%1 個のﾌｧｲﾙを保存しました</translation>
    </message>
</context>
<context>
    <name>TrimSilenceDlg</name>
    <message>
        <source>Trim Silence</source>
        <translation>無音部分のﾄﾘﾑ</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source> dBFS</source>
        <translation> dBFS</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>余白</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Ends</source>
        <translation>切り抜く端</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>先頭</translation>
    </message>
    <message>
        <source>End</source>
        <translation>末尾</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>両方</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>ｷｬﾝｾﾙ</translation>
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
        <translation>ｷｬﾝｾﾙ</translation>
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
