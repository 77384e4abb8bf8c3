/*
 * Keeps texts of the report and the page, in English and Japanese, in two constant tables, and
 * turns a key with its arguments into finished words. FindWords looks the key up in an index of
 * pointers sorted by key, which its first call builds and later calls share. RenderWords takes
 * that row's text in the wanted language and fills its {name} places through ValueWords. For a
 * list of phrases ValueWords calls RenderWords again, so the two recurse as deep as the arguments
 * nest. KindWords goes by way of English straight to a row's text and fills nothing.
 */
#include "info/report_words.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/text_format.h"
#include "info/track_view.h"

// A row is the cell's letter, its code, and the meaning in English and then in Japanese. No
// function below searches this table, and its rows stand in the order the legend uses, so moving a
// row changes what is shown and not only the source. The 256 and the 512 in the meanings are plain
// text that no argument fills: if such a limit changes, both languages have to be edited by hand.
const CellWord kCellWords[] = {
    {cell::kAsExpected, "read", "read as d88pick reads it", "d88pick が読むとおりに読める"},
    {cell::kDuplicate, "duplicate", "the same, but a later record has the same ID",
     "同じく読めるが、後のレコードにも同じ ID がある"},
    {cell::kMarkedError, "marked-error",
     "the dump marks its record as an error (CRC, no address or data mark)",
     "ダンプがそのレコードをエラーとしている (CRC、アドレスマークやデータマークなし)"},
    {cell::kMarked, "marked", "the dump marks its record as deleted data or with a control mark",
     "ダンプがそのレコードを削除データまたはコントロールマーク付きとしている"},
    {cell::kOddSize, "size", "data size not 256", "データサイズが 256 でない"},
    {cell::kMissing, "missing", "no record with that number", "その番号のレコードがない"},
    {cell::kOtherId, "other-id", "that number only with another C/H/N",
     "その番号は別の C/H/N でしかない"},
    {cell::kWalkEnds, "walk-ends",
     "the walk ends before it (a count of 0 or an earlier record's count)",
     "その前で走査が終わる (セクタ数 0 か、前のレコードのセクタ数による)"},
    {cell::kCutOff, "image-ends", "the image ends before it is whole",
     "そのセクタがそろう前にイメージが終わる"},
    {cell::kNotListed, "unlisted", "not listed (past the 512 records listed)",
     "一覧にない (一覧に載る 512 レコードより後)"},
};
// std::size takes the length from the array's type, so a row added above is counted with no
// further edit. It does not compile for a pointer or for an array declared without its bound, so
// the count has to be taken here, after the initializer has fixed the size.
const size_t kCellWordCount = std::size(kCellWords);

// A row is a key, the English text and the Japanese text. The part before the colon keeps families
// apart, so "note:blank" and "kind:blank" can both exist. Lookups compare whole keys and do not
// fall back from a variant to its stem: "note:trailing-bytes" alone finds nothing, as only its
// four dotted variants have rows. So where one language words two variants alike, as the Japanese
// of "note:id-crc-error.one" and "note:id-crc-error.many" does, both rows still carry the text. A
// {name} has to be spelt alike in both languages and in the argument that fills it.
const ViewWords kViewWords[] = {
    // The kinds of disk, by the report's names.
    {"kind:program", "program disk", "プログラムディスク"},
    {"kind:user", "user or scenario disk", "ユーザディスクまたはシナリオディスク"},
    {"kind:second-user", "second user or scenario disk",
     "2 枚目のユーザディスクまたはシナリオディスク"},
    {"kind:blank", "blank disk", "空のディスク"},
    {"kind:cut-off", "cut-off disk", "途中で切れたディスク"},
    {"kind:shut-out", "unreadable disk", "読めないディスク"},

    // What each exit status means.
    {"cut_status:0", "every file was read in full and written",
     "すべてのファイルを最後まで読んで書き出しました"},
    {"cut_status:1",
     "nothing is done: the image cannot be opened, or it is an archive to unpack first",
     "何もしていません。イメージを開けないか、先に展開するアーカイブです"},
    {"cut_status:2",
     "some file is incomplete or was not written, or a disk is damaged so that it gives nothing, "
     "or the image could not be read in full",
     "不完全なファイルか書き出せなかったファイルがあるか、"
     "何も取り出せないほど傷んだディスクがあるか、イメージを最後まで読めませんでした"},
    {"put_status:0", "every changed byte is put back into the new image",
     "変更したバイトをすべて新しいイメージに書き戻しました"},
    {"put_status:1", "the put is refused and nothing is written",
     "書き戻しを断り、何も書いていません"},
    {"put_status:2", "the new image is written, but some changed bytes have no place in it",
     "新しいイメージはできましたが、変更したバイトの一部は入る場所がありません"},

    // The notes and reasons of the report: each under the key that a note
    // names its words by, "note:" and its code, with a variant after a dot
    // where a code has several; {name} stands for the value of that name.
    {"note:no-header", "the disk's header cannot be read", "ディスクのヘッダを読めない"},
    {"note:no-slot", "there is no slot {slot}", "スロット {slot} がない"},
    {"note:slot-outside-disk", "slot {slot} lies beyond the disk's size field",
     "スロット {slot} はディスクのサイズ欄より先にある"},
    {"note:slot-past-image-end", "slot {slot} lies past the end of the image",
     "スロット {slot} はイメージの終わりより先にある"},
    {"note:slot-empty", "slot {slot} holds no records", "スロット {slot} にレコードがない"},
    {"note:sector-out-of-range", "sector {r} is outside 1 to 16", "セクタ {r} は 1～16 の外"},
    {"note:size-field-negative",
     "its size field {field} reads as negative, which no slot's offset is within",
     "サイズ欄 {field} は負の値と読まれ、どのスロットのオフセットもその内にない"},
    {"note:start-near-2-gib",
     "it starts at {offset}, so near 2 GiB that every slot's position wraps below zero",
     "{offset} から始まり、2 GiB に近すぎてどのスロットの位置も 0 より下に回り込む"},
    {"note:size-field-too-small",
     "its size field ({size}) is smaller than the offset of every slot that leads to a record",
     "サイズ欄 ({size}) が、レコードのあるどのスロットのオフセットよりも小さい"},
    {"note:blank", "it holds no record", "レコードがない"},
    {"note:cut-off-inside-files",
     "its identifying sector is whole, but the image ends inside the sectors of its {names}",
     "識別セクタはそろっているが、{names} のセクタの途中でイメージが終わる"},
    {"note:cut-off-after-header", "the image ends after its header, before any record",
     "ヘッダの後、レコードより前にイメージが終わる"},
    {"note:cut-off", "the image ends inside it before its identifying sector is whole",
     "識別セクタがそろう前に、ディスクの途中でイメージが終わる"},
    {"note:identifying-sector-unread", "the identifying sector is not read in full",
     "識別セクタを最後まで読めない"},
    {"note:identifying-byte-not-2", "byte 0 of slot {slot} R{r} is {value}; a user disk has {mark}",
     "スロット {slot} R{r} の 0 バイト目は {value} (ユーザディスクでは {mark})"},
    {"note:identifying-sector-short", "the identifying sector is short, but its first byte is '2'",
     "識別セクタは短いが、先頭バイトは '2'"},
    {"note:identifying-byte-2", "byte 0 of slot {slot} R{r} is {value} ('2')",
     "スロット {slot} R{r} の 0 バイト目が {value} ('2')"},
    {"note:second-user-disk", "only the first one is cut", "切り出すのは 1 枚目だけ"},
    {"note:image-ends-inside-disk.blank",
     "the image ends where its records should be, which d88pick reports",
     "レコードのあるはずの所でイメージが終わる (d88pick が知らせる)"},
    {"note:image-ends-inside-disk",
     "the image ends before its identifying sector is whole, which d88pick reports",
     "識別セクタがそろう前にイメージが終わる (d88pick が知らせる)"},
    {"note:image-ends-inside-files",
     "the image ends inside its {names}, so that d88pick cuts none of its files and keeps the "
     "files of the disks before, which it reports",
     "{names} の途中でイメージが終わるので、d88pick はこのディスクのファイルを一つも切り出さず、"
     "前のディスクのファイルを残す (d88pick が知らせる)"},
    {"note:blank-disk", "it holds no record", "レコードがない"},
    {"note:size-field-shuts-out", "no record is within its size field, which d88pick reports",
     "サイズ欄の内にレコードがない (d88pick が知らせる)"},
    {"note:id-crc-error.one", "{file}: {sectors} is marked as an ID CRC error in the dump",
     "{file}: {sectors} はダンプで ID CRC エラー"},
    {"note:id-crc-error.many", "{file}: {sectors} are marked as ID CRC errors in the dump",
     "{file}: {sectors} はダンプで ID CRC エラー"},
    {"note:data-crc-error.one", "{file}: {sectors} is marked as a data CRC error in the dump",
     "{file}: {sectors} はダンプでデータ CRC エラー"},
    {"note:data-crc-error.many", "{file}: {sectors} are marked as data CRC errors in the dump",
     "{file}: {sectors} はダンプでデータ CRC エラー"},
    {"note:no-address-mark.one",
     "{file}: {sectors} is marked as having no address mark in the dump",
     "{file}: {sectors} はダンプでアドレスマークなし"},
    {"note:no-address-mark.many",
     "{file}: {sectors} are marked as having no address mark in the dump",
     "{file}: {sectors} はダンプでアドレスマークなし"},
    {"note:no-data-mark.one", "{file}: {sectors} is marked as having no data mark in the dump",
     "{file}: {sectors} はダンプでデータマークなし"},
    {"note:no-data-mark.many", "{file}: {sectors} are marked as having no data mark in the dump",
     "{file}: {sectors} はダンプでデータマークなし"},
    {"note:unknown-status.one",
     "{file}: {sectors} is marked with the unknown status {status} in the dump",
     "{file}: {sectors} はダンプで不明なステータス {status}"},
    {"note:unknown-status.many",
     "{file}: {sectors} are marked with the unknown status {status} in the dump",
     "{file}: {sectors} はダンプで不明なステータス {status}"},
    {"note:deleted-data.one", "{file}: {sectors} is marked as deleted data in the dump",
     "{file}: {sectors} はダンプで削除データ"},
    {"note:deleted-data.many", "{file}: {sectors} are marked as deleted data in the dump",
     "{file}: {sectors} はダンプで削除データ"},
    {"note:control-mark.one", "{file}: {sectors} is marked as read with a control mark in the dump",
     "{file}: {sectors} はダンプでコントロールマーク付きで読まれた"},
    {"note:control-mark.many",
     "{file}: {sectors} are marked as read with a control mark in the dump",
     "{file}: {sectors} はダンプでコントロールマーク付きで読まれた"},
    {"note:zip-archive", "the file is a ZIP archive, not a D88 image: unpack it first",
     "このファイルは ZIP アーカイブで、D88 イメージではありません。先に展開してください"},
    {"note:gzip-file", "the file is a gzip file, not a D88 image: unpack it first",
     "このファイルは gzip ファイルで、D88 イメージではありません。先に展開してください"},
    {"note:7z-archive", "the file is a 7z archive, not a D88 image: unpack it first",
     "このファイルは 7z アーカイブで、D88 イメージではありません。先に展開してください"},
    {"note:lha-archive", "the file is an LHA archive, not a D88 image: unpack it first",
     "このファイルは LHA アーカイブで、D88 イメージではありません。先に展開してください"},
    {"note:xz-file", "the file is an xz file, not a D88 image: unpack it first",
     "このファイルは xz ファイルで、D88 イメージではありません。先に展開してください"},
    {"note:bzip2-file", "the file is a bzip2 file, not a D88 image: unpack it first",
     "このファイルは bzip2 ファイルで、D88 イメージではありません。先に展開してください"},
    {"note:empty-file", "the file is empty", "ファイルが空"},
    {"note:no-disk-header",
     "the file is shorter than a D88 disk header ({size} bytes): it holds no disk",
     "ファイルが D88 のディスクヘッダ ({size} バイト) より短く、ディスクがない"},
    {"note:cut-off.file",
     "the file ends before its first disk's {size} bytes: it is cut off, or it is not a D88 image",
     "最初のディスクの {size} バイトより前にファイルが終わる。途中で切れているか、D88 "
     "イメージではない"},
    {"note:not-d88", "the file does not look like a D88 image: in the first disk header, {doubts}",
     "D88 イメージに見えない (最初のディスクヘッダで、{doubts})"},
    {"note:older-table-form",
     "the track table has the older form's {slots} slots (its first track starts at offset "
     "{offset}): slots {first}-{last} would be the first record's bytes",
     "トラック表は旧形式の {slots} スロット (最初のトラックはオフセット {offset} から)。"
     "スロット {first}-{last} は最初のレコードのバイトにあたる"},
    {"note:other-size-code",
     "sectors are {bytes} bytes (N={n}); d88pick reads 256-byte sectors numbered 1 to 16",
     "セクタは {bytes} バイト (N={n})。d88pick が読むのは 1～16 番の 256 バイトのセクタ"},
    {"note:other-data-size",
     "sectors hold {bytes} bytes of data; d88pick reads 256-byte sectors numbered 1 to 16",
     "セクタのデータは {bytes} バイト。d88pick が読むのは 1～16 番の 256 バイトのセクタ"},
    {"note:numbered-beyond-16",
     "sectors are numbered up to {highest}; d88pick reads 256-byte sectors numbered 1 to 16",
     "セクタ番号が {highest} まである。d88pick が読むのは 1～16 番の 256 バイトのセクタ"},
    {"note:one-side.even",
     "records on even slots only (one side); d88pick reads both sides, slot = 2 x cylinder + head",
     "レコードは偶数スロットだけ (片面)。d88pick は両面を読む (スロット = 2 × シリンダ + ヘッド)"},
    {"note:one-side.odd",
     "records on odd slots only (one side); d88pick reads both sides, slot = 2 x cylinder + head",
     "レコードは奇数スロットだけ (片面)。d88pick は両面を読む (スロット = 2 × シリンダ + ヘッド)"},
    {"note:single-density.one",
     "slot {slots}: every record is single density (FM); d88pick reads them as any other",
     "スロット {slots}: どのレコードも単密度 (FM)。d88pick はほかと同じく読む"},
    {"note:single-density.many",
     "slots {slots}: every record is single density (FM); d88pick reads them as any other",
     "スロット {slots}: どのレコードも単密度 (FM)。d88pick はほかと同じく読む"},
    {"note:disk-cut-off",
     "the image ends inside disk {disk}: its size field gives it {size} bytes, the image holds "
     "{held} of them",
     "ディスク {disk} の途中でイメージが終わる (サイズ欄では {size} "
     "バイト、イメージにあるのはそのうち "
     "{held} バイト)"},
    {"note:trailing-bytes.one-cut",
     "1 byte follows the last disk, too few for another disk's header: disk {disk} is cut off "
     "inside its header, which d88pick reports",
     "最後のディスクの後に 1 バイトあるが、次のディスクのヘッダには足りない。ディスク {disk} "
     "はヘッダの途中で切れている (d88pick が知らせる)"},
    {"note:trailing-bytes.one-zero",
     "1 byte follows the last disk, too few for another disk's header; it is zero",
     "最後のディスクの後に 1 バイトあるが、次のディスクのヘッダには足りない (0)"},
    {"note:trailing-bytes.many-cut",
     "{count} bytes follow the last disk, too few for another disk's header: disk {disk} is cut "
     "off inside its header, which d88pick reports",
     "最後のディスクの後に {count} バイトあるが、次のディスクのヘッダには足りない。ディスク {disk} "
     "はヘッダの途中で切れている (d88pick が知らせる)"},
    {"note:trailing-bytes.many-zero",
     "{count} bytes follow the last disk, too few for another disk's header; all are zero",
     "最後のディスクの後に {count} バイトあるが、次のディスクのヘッダには足りない (すべて 0)"},
    {"note:disks-past-64",
     "more disks follow the first {disks}, which no command reads; d88pick says so",
     "最初の {disks} 枚の後にもディスクが続くが、どのコマンドも読まない (d88pick が知らせる)"},
    {"note:walk-runs-past", "the walk runs past the track's {records} records",
     "走査がトラックの {records} レコードを越える"},
    {"note:count-ends-walk-early", "record {record}'s count of {count} ends the walk early",
     "レコード {record} のセクタ数 {count} で走査が早く終わる"},
    {"note:walk-runs-past-to-image-end",
     "the walk runs past the track's {records} records to the end of the image",
     "走査がトラックの {records} レコードを越えてイメージの終わりまで続く"},
    {"note:image-ends-before-records",
     "the image ends after record {record}, before the {records} records the counts give",
     "レコード {record} の後、セクタ数の示す {records} レコードより前にイメージが終わる"},
    {"note:listing-limit", "only the first {records} records are listed",
     "一覧に載るのは最初の {records} レコードだけ"},
    {"note:image-ends-inside-record", "the image ends inside record {record}",
     "レコード {record} の途中でイメージが終わる"},
    {"note:walk-runs-to-image-end", "the walk runs on to the end of the image",
     "走査がイメージの終わりまで続く"},
    {"note:count-zero", "record {record} has count 0: d88pick's search ends there",
     "レコード {record} のセクタ数が 0 で、d88pick の探索はそこで終わる"},
    {"note:no-record", "no record has that number", "その番号のレコードがない"},
    {"note:other-id", "that number is there only with another C/H/N",
     "その番号は別の C/H/N でしかない"},
    {"note:data-size-not-256", "its data size is not 256", "データサイズが 256 でない"},
    {"note:walk-ends", "the walk of its track ends before it", "トラックの走査がその前で終わる"},
    {"note:image-ends", "the image ends before it is whole", "そろう前にイメージが終わる"},
    {"note:not-listed", "it is not among the records listed", "一覧に載ったレコードにない"},
    {"note:not-read", "it cannot be read in full", "最後まで読めない"},
    {"note:no-track", "the slot holds no records", "スロットにレコードがない"},
    {"note:outside-disk", "the slot lies beyond the disk's size field",
     "スロットはディスクのサイズ欄より先にある"},
    {"note:last-record", "a record's count says that it is the track's last",
     "レコードのセクタ数からトラックの最後"},
    {"note:limit-reached", "the listing stops at the most records it lists",
     "一覧に載せられる最大のレコード数で止まる"},
    {"note:image-ends.listing", "the image ends before the next record's header is whole",
     "次のレコードのヘッダがそろう前にイメージが終わる"},

    // Phrases, the items of a note's list: the doubts about a first header,
    // and the sectors that the dump marks.
    {"phrase:size-field-zero", "the size field is 0", "サイズ欄が 0"},
    {"phrase:size-field-over-2-gib", "the size field gives {bytes} bytes, more than 2 GiB",
     "サイズ欄が {bytes} バイトで 2 GiB を超える"},
    {"phrase:size-field-past-file", "the size field gives {bytes} bytes, more than the file holds",
     "サイズ欄が {bytes} バイトでファイルより大きい"},
    {"phrase:name-not-text", "the name field holds bytes that are neither text nor zero padding",
     "名前欄に文字でも 0 の詰め物でもないバイトがある"},
    {"phrase:slot-sector", "slot {slot} R{r}", "スロット {slot} R{r}"},
    {"phrase:sector", "R{r}", "R{r}"},

    // The words of a dump's marks, and of a header's bytes.
    {"status:ID CRC error", "ID CRC error", "ID CRC エラー"},
    {"status:data CRC error", "data CRC error", "データ CRC エラー"},
    {"status:no address mark", "no address mark", "アドレスマークなし"},
    {"status:no data mark", "no data mark", "データマークなし"},
    {"status:control mark", "control mark", "コントロールマーク"},
    {"status:unknown", "status {1}", "ステータス {1}"},
    {"mark:deleted", "deleted data", "削除データ"},
    {"mark:single", "single density", "単密度"},
    {"mark:density-unknown", "density unknown", "密度不明"},
    {"write_protect:off", "off", "なし"},
    {"write_protect:on", "on", "あり"},

    // The page's own words.
    {"page:title", "d88pick: the files of a D88 image", "d88pick: D88 イメージのファイル"},
    {"page:intro",
     "Cuts the files `DEMO`, `P1`, `P2` and `M1` to `M9` out of a D88 floppy-disk image, shows "
     "what is inside and why, puts edited files back into a copy of the image, compares two "
     "images, applies a patch and checks a collection, as the commands `d88pick`, `d88info`, "
     "`d88put` and `d88diff` do: this page runs their own code. The images never leave this "
     "computer: the page makes no network request.",
     "D88 フロッピーディスクイメージから `DEMO`、`P1`、`P2`、`M1`～`M9` を切り出し、中に何があるか"
     "とその理由を表示します。編集したファイルのイメージへの書き戻し、2 つのイメージの比較、"
     "パッチの適用、まとめての確認もできます。コマンド `d88pick`、`d88info`、`d88put`、`d88diff` "
     "と同じコードで動き、イメージはこのコンピュータから外へ出ません (ネットワークには何も送り"
     "ません)。"},
    {"page:language", "Language", "言語"},
    {"page:choose-image", "Choose a D88 image (or a ZIP or gzip of one)",
     "D88 イメージを選ぶ (ZIP・gzip も可)"},
    {"page:no-file", "No file chosen", "ファイル未選択"},
    {"page:drop-help", "or drop one anywhere on this page. Another image can follow at any time.",
     "このページのどこにでもドロップできます。いつでも別のイメージに替えられます。"},
    {"page:no-image", "No image yet.", "イメージはまだありません。"},
    {"page:reading", "Reading {1}…", "{1} を読んでいます…"},
    {"page:cannot-read", "{1} cannot be read: {2}.", "{1} を読めません: {2}。"},
    {"page:cannot-show", "{1} cannot be shown: {2}.", "{1} を表示できません: {2}。"},
    {"page:cannot-open", "the image cannot be opened", "イメージを開けません"},
    {"page:cannot-start", "The page cannot start: {1}.", "ページを開始できません: {1}。"},
    {"page:shown", "{1}: {2} bytes, shown below.", "{1}: {2} バイト、下に表示しています。"},
    {"page:shown-from", "{1} from {2}: {3} bytes, shown below.",
     "{2} の {1}: {3} バイト、下に表示しています。"},
    {"page:archive-choose", "{1} holds {2} images: choose one.",
     "{1} には {2} 個のイメージがあります。一つ選んでください。"},
    {"page:archive-member", "Show {1} ({2} bytes)", "{1} を表示 ({2} バイト)"},
    {"page:archive-empty", "{1} holds no D88 image (no name ending in .d88, .d77 or .d68).",
     "{1} に D88 イメージがありません (.d88、.d77、.d68 で終わる名前がない)。"},
    {"page:archive-broken", "{1} cannot be unpacked: {2}.", "{1} を展開できません: {2}。"},
    {"page:files-heading", "Files", "ファイル"},
    {"page:download-all", "Download all as .zip", "すべてを .zip でダウンロード"},
    {"page:download", "Download {1}", "{1} をダウンロード"},
    {"page:file-facts", "{1} bytes from disk {2}", "ディスク {2} の {1} バイト"},
    {"page:file-short",
     "{1}: {4} of {2} bytes read from disk {3}; then what the image holds of the sector where "
     "the run stopped, then zeros",
     "{1}: ディスク {3} の {2} バイトのうち {4} バイトを読み込み、続けて読み込みの止まったセクタ"
     "のうちイメージにある分、残りは 0"},
    {"page:file-marked.1", "1 sector marked in the dump", "ダンプに印のあるセクタ 1 個"},
    {"page:file-marked.n", "{1} sectors marked in the dump", "ダンプに印のあるセクタ {1} 個"},
    {"page:file-replaces.1", "replaces the {2} of disk {3}", "ディスク {3} の {2} を置き換える"},
    {"page:file-replaces.n", "replaces the {2} of disks {3}", "ディスク {3} の {2} を置き換える"},
    {"page:download-json", "Download d88info's JSON", "d88info の JSON をダウンロード"},
    {"page:no-file-left", "d88pick leaves no file.", "d88pick はファイルを残しません。"},
    {"page:cut-ends", "d88pick ends with status {1}: {2}.",
     "d88pick の終了ステータスは {1}、{2}。"},
    {"page:disk-downloads", "Each disk's files, as d88pick cuts them from that disk alone:",
     "ディスクごとのファイル (そのディスクだけから d88pick が切り出すもの):"},
    {"page:disk-download", "Disk {1}: download {2}", "ディスク {1}: {2} をダウンロード"},
    {"page:disk-files", "{1}", "{1}"},
    {"page:disk-replaced", "{1} (replaced by disk {2}'s; in the .zip as {3})",
     "{1} (ディスク {2} のものに置き換えられた。.zip では {3})"},
    {"page:disk-passed-over",
     "the files of a user disk, which d88pick cuts from the first user disk only ({1} and so on "
     "in the .zip)",
     "ユーザディスクのファイル (d88pick が切り出すのは最初のユーザディスクだけ。.zip では "
     "{1} など)"},
    {"page:put-heading", "Put edited files back", "編集したファイルを書き戻す"},
    {"page:choose-edited", "Choose edited files (one or several)",
     "編集したファイルを選ぶ (複数可)"},
    {"page:put-help",
     "or drop them here. Give the files the names d88pick gives them (`DEMO`, `P1`, `P2`, `M1` "
     "to `M9`); the same code as the command `d88put` puts them into a copy of the image above. "
     "A file left out keeps its sectors as they are; the image itself stays as it is.",
     "ここにドロップもできます。ファイル名は d88pick の付けた名前 (`DEMO`、`P1`、`P2`、`M1`～"
     "`M9`) のままにしてください。コマンド `d88put` と同じコードが上のイメージのコピーに書き戻し"
     "ます。選ばなかったファイルのセクタはそのまま、元のイメージも変わりません。"},
    {"page:putting.1", "Putting 1 file back…", "1 個のファイルを書き戻しています…"},
    {"page:putting.n", "Putting {1} files back…", "{1} 個のファイルを書き戻しています…"},
    {"page:put-ends", "d88put ends with status {1}: {2}.", "d88put の終了ステータスは {1}、{2}。"},
    {"page:put-none", "None of the chosen files is one that d88pick leaves here.",
     "選んだファイルに、ここで d88pick の残すものはありません。"},
    {"page:put-left-out", "Left out, as d88pick leaves no file of that name here: {1}.",
     "ここで d88pick がその名前のファイルを残さないので除きました: {1}。"},
    {"page:put-renamed", "{1} is taken for {2}.", "{1} を {2} として使います。"},
    {"page:put-twice", "Both {1} and {2} are chosen: keep one of them. Nothing is put back.",
     "{1} と {2} の両方が選ばれています: どちらか一つにしてください。何も書き戻していません。"},
    {"page:put-error", "The files cannot be put back: {1}.", "ファイルを書き戻せません: {1}。"},
    {"page:put-ready", "The new image {1} is ready to download.",
     "新しいイメージ {1} をダウンロードできます。"},
    {"page:put-lines", "d88put's lines", "d88put の出力"},
    {"page:download-new", "Download the new image", "新しいイメージをダウンロード"},
    {"page:messages-heading", "d88pick's messages", "d88pick のメッセージ"},
    {"page:none", "(none)", "(なし)"},
    {"page:error", "error: ", "エラー: "},
    {"page:disks-heading", "Disks", "ディスク"},
    {"page:note", "Note: ", "注意　"},
    {"page:about-file", "About this file", "このファイルについて"},
    {"page:read-error",
     "read error: the image could not be read in full; what is shown is what could be read",
     "読み取りエラー。イメージを最後まで読めませんでした。表示は読めた分です。"},
    {"page:file-line", "{1}: {2} bytes, {3}", "{1}: {2} バイト、{3}"},
    {"page:file-line-stream", "{1}: a stream not read to its end, {2}",
     "{1}: 最後まで読んでいないストリーム、{2}"},
    {"page:no-disk", "no disk", "ディスクなし"},
    {"page:disks.1", "1 disk", "ディスク 1 枚"},
    {"page:disks.n", "{1} disks", "ディスク {1} 枚"},
    {"page:only-padding", "{1}, only zero padding", "{1}、0 の詰め物だけ"},
    {"page:then-padding", "{1}, then zero padding", "{1}、その後は 0 の詰め物"},
    {"page:legend", "What the map's cells mean", "マップのセルの意味"},
    {"page:disk", "Disk {1}", "ディスク {1}"},
    {"page:disk-named", "Disk {1}: {2}", "ディスク {1}: {2}"},
    {"page:disks-run", "Disks {1}-{2}", "ディスク {1}-{2}"},
    {"page:disks-run-named", "Disks {1}-{2}: {3}", "ディスク {1}-{2}: {3}"},
    {"page:same-header", "the same header {1} times: a size field of 0 leads back to it",
     "同じヘッダが {1} 回 (サイズ欄の 0 でそこへ戻る)"},
    {"page:no-name", "(no name)", "(名前なし)"},
    {"page:not-shift-jis", "{1} (does not decode as Shift_JIS)", "{1} (Shift_JIS として読めない)"},
    {"page:header", "header", "ヘッダ"},
    {"page:header-unread", "cannot be read", "読めない"},
    {"page:offset", "offset", "オフセット"},
    {"page:size-field", "size field", "サイズ欄"},
    {"page:media", "media", "メディア"},
    {"page:write-protect", "write-protect", "書き込み禁止"},
    {"page:track-table", "track table", "トラック表"},
    {"page:table-slots", "{1} slots", "{1} スロット"},
    {"page:same-as", "same header as", "同じヘッダ"},
    {"page:same-as-disk", "disk {1}: a size field of 0 leads back to it",
     "ディスク {1} (サイズ欄の 0 でそこへ戻る)"},
    {"page:unknown-byte", "{1} (unknown)", "{1} (不明)"},
    {"page:no-records", "No slot holds records.", "レコードのあるスロットがありません。"},
    {"page:map-label", "Sector map of disk {1}: one row a slot, one cell a sector",
     "ディスク {1} のセクタマップ: 1 行が 1 スロット、1 セルが 1 セクタ"},
    {"page:slot", "slot", "スロット"},
    {"page:records", "records", "レコード"},
    {"page:cell", "slot {1}, C{2} H{3} R{4}: {5}", "スロット {1}、C{2} H{3} R{4}: {5}"},
    {"page:cell-marked", "; marked in the dump: {1}", "、ダンプの印は {1}"},
    {"page:cell-found", "; found as {1}", "、{1} としてある"},
    {"page:other-records", "other records: {1}", "ほかのレコード: {1}"},
    {"page:marked-records", "marked in the dump: {1}", "ダンプの印: {1}"},
    {"page:listing-ends", "listing ends: {1}", "一覧の終わり: {1}"},
    {"page:more", "{1} more", "ほか {1} 個"},
    {"page:clean-run", "slots {1} (C {2}, H {3}): all 16 sectors read as d88pick reads them",
     "スロット {1} (C {2}, H {3}): 16 セクタすべて d88pick の読むとおりに読める"},
    {"page:clean-run-even",
     "slots {1} even (C {2}, H {3}): all 16 sectors read as d88pick reads them",
     "偶数スロット {1} (C {2}, H {3}): 16 セクタすべて d88pick の読むとおりに読める"},
    {"page:clean-run-odd",
     "slots {1} odd (C {2}, H {3}): all 16 sectors read as d88pick reads them",
     "奇数スロット {1} (C {2}, H {3}): 16 セクタすべて d88pick の読むとおりに読める"},
    {"page:slots-empty", "slots without records: {1}", "レコードのないスロット: {1}"},
    {"page:slots-outside", "slots beyond the disk's size field: {1}",
     "ディスクのサイズ欄より先のスロット: {1}"},
    {"page:slots-past-end", "slots past the end of the image: {1}",
     "イメージの終わりより先のスロット: {1}"},
    {"page:verdict-who", "d88pick: ", "d88pick: "},
    {"page:verdict-who-each", "d88pick, on each: ", "d88pick (各ディスク): "},
    {"page:passed-over", "{1}, passed over: {2}", "{1}、切り出さない。{2}"},
    {"page:kind-as", "{1}, as {2}", "{1} ({2} ため)"},
    {"page:kind-because", "{1}: {2}", "{1}。{2}"},
    {"page:identifying-byte", "identifying byte", "識別バイト"},
    {"page:no-byte", "none: the image gives no byte of it, which d88pick reads as 0",
     "なし (イメージにそのバイトがなく、d88pick は 0 と読む)"},
    {"page:identifying-sector", "identifying sector", "識別セクタ"},
    {"page:read-in-full", "read in full", "最後まで読める"},
    {"page:not-in-full", "not read in full: {1}", "最後まで読めない: {1}"},
    {"page:reads-from", "What d88pick reads from disk {1}", "d88pick がディスク {1} から読むもの"},
    {"page:from", "slot {1} C{2} H{3} R{4}", "スロット {1} C{2} H{3} R{4}"},
    {"page:bytes", "{1} bytes", "{1} バイト"},
    {"page:read-short", "{1} bytes read; stops at {2}", "{1} バイトを読み込み、{2} で止まる"},
    {"page:stop", "slot {1} R{2}: {3}", "スロット {1} R{2}: {3}"},
    {"page:marked.1", "; 1 sector marked in the dump", "、ダンプに印のあるセクタ 1 個"},
    {"page:marked.n", "; {1} sectors marked in the dump", "、ダンプに印のあるセクタ {1} 個"},
    {"page:rows", "{1} rows", "{1} 行"},
    {"page:row-records", "{1}{2} records listed", "一覧に載るレコード {1}{2} 個"},
    {"page:sectors-words", "{1}: {2}", "{1}: {2}"},
    {"page:tasks", "Tasks", "作業"},
    {"page:task-cut", "Cut and show", "切り出して見る"},
    {"page:task-compare", "Compare two", "2 つを比べる"},
    {"page:task-patch", "Apply a patch", "パッチを当てる"},
    {"page:task-collection", "Check many", "まとめて調べる"},
    {"page:task-cut-heading", "Cut the files out of an image and see what it holds",
     "イメージからファイルを切り出し、中身を見る"},
    {"page:compare-heading", "Compare two images", "2 つのイメージを比べる"},
    {"page:choose-two", "Choose two images", "イメージを 2 つ選ぶ"},
    {"page:compare-help",
     "or drop them here: two images, or a ZIP file of two. They are compared as A and B in the "
     "order chosen, as the command `d88diff A B` compares them.",
     "ここにドロップもできます (イメージ 2 つ、または 2 つ入った ZIP)。選んだ順に A、B として、"
     "コマンド `d88diff A B` と同じように比べます。"},
    {"page:compare-none", "No images compared yet.", "まだ何も比べていません。"},
    {"page:comparing", "Comparing {1} and {2}…", "{1} と {2} を比べています…"},
    {"page:compared", "A is {1}, B is {2}: compared below.",
     "A は {1}、B は {2} です。比べた結果は下のとおりです。"},
    {"page:cannot-compare", "The images cannot be compared: {1}.", "比べられません: {1}。"},
    {"page:compare-two", "Comparing takes two images; {1} were found.",
     "比べるにはイメージが 2 つ要ります (見つかったのは {1} 個)。"},
    {"page:compare-pair", "A: {1}, B: {2}", "A: {1}、B: {2}"},
    {"page:diff-ends", "d88diff ends with status {1}: {2}.",
     "d88diff の終了ステータスは {1}、{2}。"},
    {"page:diff-lines", "d88diff's lines", "d88diff の出力"},
    {"page:diff-json", "Download d88diff's JSON", "d88diff の JSON をダウンロード"},
    {"page:diff-patch", "Download the patch of A's files into B's",
     "A のファイルを B のファイルにするパッチをダウンロード"},
    {"page:diff-swap", "Swap A and B", "A と B を入れ替える"},
    {"page:collection-heading", "Check a collection of images",
     "たくさんのイメージをまとめて調べる"},
    {"page:choose-many", "Choose images", "イメージを選ぶ (複数可)"},
    {"page:collection-help",
     "or drop them here: several images, or a ZIP file of many. Each gets the line that "
     "`d88info --summary --hash` gives it.",
     "ここにドロップもできます (複数のイメージ、または ZIP)。それぞれについて "
     "`d88info --summary --hash` と同じ行を出します。"},
    {"page:collection-none", "No collection yet.", "まだ何も調べていません。"},
    {"page:collection-done", "{1} images: d88info ends with status {2}: {3}.",
     "イメージ {1} 個。d88info の終了ステータスは {2}、{3}。"},
    {"page:collection-open", "Show {1} in full", "{1} をすべて表示"},
    {"page:collection-tsv", "Download the TSV", "TSV をダウンロード"},
    {"page:collection-digests", "SHA-256 values", "SHA-256 の値"},
    {"diff_status:0", "the same content, whatever the containers hold",
     "中身は同じ (コンテナの違いは数えない)"},
    {"diff_status:1", "the content differs", "中身が違う"},
    {"diff_status:2", "trouble: an image cannot be compared, or was not read or compared in full",
     "問題あり。比べられないイメージがあるか、最後まで読めないか比べきれなかった"},
    {"info_status:0", "every report is made in full", "すべての報告を最後まで作りました"},
    {"info_status:1", "no image could be opened", "どのイメージも開けませんでした"},
    {"info_status:2", "some image could not be opened or read in full",
     "開けないイメージか最後まで読めないイメージがありました"},
    {"summary:disks", "disks", "ディスク数"},
    {"summary:kinds", "kinds of disk", "ディスクの種類"},
    {"summary:files", "files d88pick leaves", "d88pick が残すファイル"},
    {"summary:marked", "sectors marked in the dump", "ダンプに印のあるセクタ"},
    {"summary:status", "d88pick's status", "d88pick の終了ステータス"},
    {"summary:problems", "notes", "注記"},
    {"summary:image_sha256", "SHA-256 of the image", "イメージの SHA-256"},
    {"summary:disk_sha256", "SHA-256 of each disk", "ディスクごとの SHA-256"},
    {"summary:file_sha256", "SHA-256 of each file", "ファイルごとの SHA-256"},
    {"summary:content_sha256", "content id of each disk", "ディスクごとの内容 ID"},
    {"page:patch-heading", "Apply a patch to an image", "イメージにパッチを当てる"},
    {"page:choose-patch", "Choose the image and the patch", "イメージとパッチを選ぶ"},
    {"page:patch-help",
     "or drop them here: the image (or a ZIP or gzip file of it) and the patch, the JSON that "
     "`d88put --make-patch` or `d88diff --patch` writes, together or one after the other. The "
     "same code as the command `d88put --patch` checks that each file fits and makes the new "
     "image.",
     "ここにドロップもできます。イメージ (またはそれの入った ZIP・gzip) と、`d88put --make-patch` "
     "か `d88diff --patch` の書き出す JSON のパッチを、一緒に、または一つずつ選んでください。"
     "コマンド `d88put --patch` と同じコードが、どのファイルにも合うかを確かめて新しいイメージを"
     "作ります。"},
    {"page:patch-none", "No patch applied yet.", "まだパッチを当てていません。"},
    {"page:patch-chosen", "Image: {1}. Patch: {2}.", "イメージ: {1}。パッチ: {2}。"},
    {"page:patch-wants-patch", "Now choose the patch.", "次にパッチを選んでください。"},
    {"page:patch-wants-image", "Now choose the image.", "次にイメージを選んでください。"},
    {"page:patching", "Applying {1} to {2}…", "{2} に {1} を当てています…"},
    {"page:patched", "{1} applied to {2}: d88put's lines below.",
     "{2} に {1} を当てました。d88put の出力は下のとおりです。"},
    {"page:patch-refused", "{1} is not applied to {2}: d88put's lines below say why.",
     "{2} に {1} を当てられませんでした。理由は下の d88put の出力のとおりです。"},
    {"page:cannot-patch", "The patch cannot be applied: {1}.", "パッチを当てられません: {1}。"},
    {"page:patch-one-image", "{1} holds {2} images; a patch goes to one.",
     "{1} にはイメージが {2} 個あります。パッチを当てるのは一つだけです。"},
    {"page:download-patch", "Download as a patch", "パッチとしてダウンロード"},
    {"page:patcher-heading", "Apply the patch to your image", "パッチをイメージに当てる"},
    {"page:patcher-intro",
     "This page carries a patch and applies it to your copy of the disks: the same code as the "
     "command `d88put --patch` checks that each file fits and makes the new image.",
     "このページにはパッチが入っていて、お手元のディスクのイメージにそれを当てます。コマンド "
     "`d88put --patch` と同じコードが、どのファイルにも合うかを確かめて新しいイメージを作ります。"},
    {"page:patcher-private",
     "Nothing is sent anywhere: your image is read and patched inside this page, which makes no "
     "connection, and the new image is saved by your browser.",
     "どこにも何も送りません。イメージはこのページの中で読んでパッチを当てます。"
     "このページはどこにも接続せず、新しいイメージはブラウザが保存します。"},
    {"page:patcher-patch", "Patch", "パッチ"},
    {"page:patcher-patch-sha", "SHA-256 of the patch", "パッチの SHA-256"},
    {"page:patcher-page-sha", "SHA-256 of the page it was made from", "作成元のページの SHA-256"},
    {"page:patcher-patch-same", "As the page records it: the patch is the one it was made with.",
     "ページの記録と同じです。作成したときのパッチそのものです。"},
    {"page:patcher-patch-differs",
     "The patch inside this page is not the one it was made with: its SHA-256 is {1}, where the "
     "page records {2}. It is not applied.",
     "このページの中のパッチは、作成したときのものではありません。SHA-256 は {1} ですが、ページの"
     "記録は {2} です。このパッチは当てません。"},
    {"page:patcher-patch-unrecorded", "The page records none to check it by.",
     "ページには照らし合わせる記録がありません。"},
    {"page:patcher-page-same", "This page without its patch is that page.",
     "パッチを除いたこのページは、作成元のページと同じです。"},
    {"page:patcher-page-differs",
     "This page without its patch is not that page: its SHA-256 is {1}.",
     "パッチを除いたこのページは作成元のページと違います。SHA-256 は {1} です。"},
    {"page:patcher-page-unrecorded", "not recorded", "記録なし"},
    {"page:patcher-unreadable", "The patch inside this page cannot be read: {1}.",
     "このページの中のパッチを読めません: {1}。"},
    {"page:patcher-choose", "Choose your image", "イメージを選ぶ"},
    {"page:patcher-help",
     "or drop it anywhere on this page: the D88 image, or a ZIP or gzip file of it.",
     "このページのどこにでもドロップできます。D88 イメージ、またはそれの入った ZIP・gzip です。"},
    {"page:patcher-waiting", "Choose or drop your image.",
     "イメージを選ぶかドロップしてください。"},
    {"page:patcher-disk", "{1}, {2}", "{1} ({2})"},
    {"page:patcher-disk-empty",
     "d88pick cuts no file from this disk: the patch leaves it as it is.",
     "d88pick はこのディスクからファイルを切り出さないので、パッチはこのディスクを変えません。"},
    {"page:patcher-save-heading", "A page that applies this patch", "このパッチを当てるページ"},
    {"page:patcher-save-help",
     "A copy of this page with the patch inside: whoever opens it can apply the patch to their "
     "own image, with nothing to install and nothing sent anywhere.",
     "パッチを中に入れたこのページのコピーです。開いた人は、何もインストールせず、どこにも何も"
     "送らずに、自分のイメージにパッチを当てられます。"},
    {"page:patcher-title", "Its title", "ページのタイトル"},
    {"page:patcher-save", "Save the page", "ページを保存"},
    {"page:patcher-saved", "{1} is saved: {2} bytes, with {3} inside.",
     "{1} を保存しました。{2} バイトで、中に {3} が入っています。"},
    {"page:patcher-cannot-save", "This page cannot make a copy of itself: {1}.",
     "このページは自分のコピーを作れません: {1}。"},
    {"page:none-value", "none", "なし"},
};
// Counts rows, not distinct keys, so a repeated key would count twice. The rows may stand in any
// order as far as lookups go, because the index sorts pointers to them and leaves the table itself
// grouped by subject.
const size_t kViewWordCount = std::size(kViewWords);

namespace {

// The table's entries by key, found by a binary search: the first entry of
// each key, in the order of the keys.
struct WordsIndex {
  // Holds one pointer for each row of the table, and would hold all the rows of a repeated key;
  // that a search meets the first of them follows from the stable sort together with lower_bound.
  // The pointers lead to the table's own rows, which are not moved or destroyed while the program
  // runs, so a row found through the index can be kept by the caller.
  std::vector<const ViewWords*> byKey;
  // Works in two steps whose order matters: the addresses are first collected in table order, and
  // that order is what the sort then preserves among equal keys.
  WordsIndex() {
    // The vector starts empty, so the addresses go in through back_inserter, which appends;
    // writing through byKey.begin() would run past its end. The lambda takes the row by reference,
    // because with a parameter by value it would return the address of a copy that is gone before
    // the pointer is used.
    std::transform(std::begin(kViewWords), std::end(kViewWords), std::back_inserter(byKey),
                   [](const ViewWords& words) { return &words; });
    // Stable, so that rows with the same key stay in table order. If the 10th and the 40th row
    // shared a key, the pointer to the 10th would stay ahead and FindWords would return that one;
    // with std::sort either could come first.
    std::stable_sort(byKey.begin(), byKey.end(), [](const ViewWords* a, const ViewWords* b) {
      // strcmp orders by byte value, where '-' (0x2D) comes before '.' (0x2E) and both before the
      // letters. So "note:cut-off" is followed by "note:cut-off-after-header",
      // "note:cut-off-inside-files" and then "note:cut-off.file". The search in FindWords has to
      // use this same order, or it would miss rows that are there. The test is < 0 and not <= 0,
      // since the sort requires that no item comes before its equal.
      return std::strcmp(a->key, b->key) < 0;
    });
  }
};

// Gives a row's English text as it stands, with any {name} still in it, so it suits only rows
// without places to fill, as those of the kinds of disk are. The pointer leads to the table's own
// text: it stays valid while the program runs and is not the caller's to free.
const char* English(const char* key) {
  const ViewWords* words = FindWords(key);
  // A key without a row gives an empty string and not null. PutVerdict builds a std::string from
  // what KindWords returns, and building one from a null pointer is undefined.
  return words != nullptr ? words->english : "";
}

// Puts a list into one text with the separators of the language. ValueWords uses it both for plain
// texts and for phrases it has already rendered, so the items must be finished words by the time
// they come here.
std::string Joined(const std::vector<std::string>& items, Language language) {
  // English leaves the whole joining to Listed, so a change to the loop below affects Japanese
  // only.
  if (language == Language::kEnglish) return Listed(items);
  std::string text;
  // The separator goes in front of an item once the text holds something, so none is left at the
  // end: "R1", "R2" and "R3" give "R1、R2、R3", and an empty list gives an empty text. The test is
  // on the text and not on the position, so empty items at the front bring no separator either.
  // The parentheses are needed: without them the item would belong to the second branch alone, the
  // first item would be dropped, and the text would stay empty throughout.
  for (const std::string& item : items) text += (text.empty() ? "" : "、") + item;
  return text;
}

// Turns one argument into words by its kind, reading only the member that goes with that kind. A
// number or a plain text comes out alike in both languages. Slots and texts differ in their
// separators, and phrases in their wording as well, which is why the language is passed down to
// here.
std::string ValueWords(const NoteValue& value, Language language) {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // that is added to NoteValue and not handled here.
  switch (value.kind) {
    // Plain decimal digits, with a minus sign for a negative number and no padding or grouping. A
    // value that is to be shown in another form, such as 0x32, has to come as a text.
    case NoteValue::Kind::kNumber: return std::to_string(value.number);
    // Passed through unchanged in both languages, so whoever makes the note must give a text that
    // reads the same in either, such as a file name or a byte in hexadecimal.
    case NoteValue::Kind::kText: return value.text;
    case NoteValue::Kind::kSlots: {
      // The numbers are made into ranges once, in the form English uses, and that result is then
      // adapted for Japanese, so both languages show the same ranges.
      std::string ranges = NumberRanges(value.slots);
      if (language == Language::kEnglish) return ranges;
      // Replaces each ", " by the Japanese mark: "0-3, 8" becomes "0-3、8". The next search starts
      // at the place just changed and not after it. The mark written there holds no ", ", so the
      // search moves on to the next separator, and the loop ends when find gives npos.
      for (size_t at = ranges.find(", "); at != std::string::npos; at = ranges.find(", ", at)) {
        // The 2 is the length of the separator, the comma with its blank, so that no blank is left
        // behind the mark. The mark can be longer than what it replaces, three bytes in UTF-8,
        // which shifts the rest of the string; the loop copes because it searches the changed
        // string and keeps no positions found earlier.
        ranges.replace(at, 2, "、");
      }
      return ranges;
    }
    // The items are texts already, so only what stands between them follows the language.
    case NoteValue::Kind::kTexts: return Joined(value.texts, language);
    // A phrase is a key with arguments of its own, so each item of the list is worded in the
    // language of the sentence around it. "phrase:slot-sector" with slot 4 and r 1 gives "slot 4
    // R1" in English and "スロット 4 R1" in Japanese, and the results are joined as plain texts are.
    case NoteValue::Kind::kPhrases: {
      // Sized beforehand, since transform writes over elements that exist and adds none. Item i is
      // the rendering of phrase i, so the list keeps the order the note gave. Without phrases both
      // ranges are empty and Joined receives an empty list.
      std::vector<std::string> items(value.phrases.size());
      std::transform(value.phrases.begin(), value.phrases.end(), items.begin(),
                     [language](const Phrase& phrase) {
                       // This call closes the circle between ValueWords and RenderWords. A
                       // phrase's own arguments may hold phrases again, and the recursion ends
                       // where they hold none. A phrase whose key has no row comes back as an
                       // empty item and still takes its place in the list.
                       return RenderWords(phrase.key, phrase.args, language);
                     });
      return Joined(items, language);
    }
  }
  // Each case above returns, so this is reached only by a value that is none of the enumerators.
  // Without it such a call would run off the end of a function that has to return a string, which
  // is undefined.
  return "";
}

}  // namespace

// Gives the table's row for a key, or null where there is none, so a caller has to test the result
// before using it, as English and RenderWords do. The key has to match in full, in its case and
// with its dotted variant. It must not be null itself, because strcmp reads it up to its closing
// zero.
const ViewWords* FindWords(const char* key) {
  // Built by the first call and reused by each later one, so the sort is paid for once. The
  // language makes threads that arrive together wait for a single construction, and after it the
  // index is only read. As a local static it is there for whichever call comes first, and does not
  // depend on the order in which the globals of different source files are set up.
  static const WordsIndex index;
  // A binary search for the first pointer whose key is not less than the wanted one. Among equal
  // keys that is the one earliest in the table, thanks to the stable sort.
  const auto found = std::lower_bound(index.byKey.begin(), index.byKey.end(), key,
                                      [](const ViewWords* words, const char* wanted) {
                                        // The two sides differ in type: lower_bound passes an
                                        // element of the index on the left and the wanted key on
                                        // the right, so the comparison used for sorting, which
                                        // takes two rows, cannot serve here. The order by strcmp
                                        // has to stay the same in both.
                                        return std::strcmp(words->key, wanted) < 0;
                                      });
  // What lower_bound finds need not be a match: for "note:trailing-bytes" it stops at
  // "note:trailing-bytes.many-cut", the next key in order, and the comparison for equality turns
  // that into null. The test against end has to come first, since a key sorted after the last row,
  // such as one that begins with 'z', gives the end iterator, which must not be dereferenced.
  return found != index.byKey.end() && std::strcmp((*found)->key, key) == 0 ? *found : nullptr;
}

// Builds the text of a key with each {name} replaced by the words of the argument of that name.
// Names and not positions tie the two together, so the languages may put the places in a different
// order, as the two texts of "page:shown-from" do, and one text may repeat a place or leave it
// out. An argument that no place names is ignored.
std::string RenderWords(const char* key, const NoteArgs& args, Language language) {
  const ViewWords* words = FindWords(key);
  // A key without a row gives an empty text and no error, so a caller cannot tell it from a row
  // whose text is empty. A new note therefore needs its row in the table before its words can
  // show.
  if (words == nullptr) return "";
  // Any language other than English takes the Japanese text. The copy into a string gives the
  // searches below their positions and lengths.
  const std::string text = language == Language::kEnglish ? words->english : words->japanese;
  std::string out;
  // at is the first byte not yet dealt with. For "slot {slot} holds no records" with slot 5, the
  // first round finds open = 5 and close = 10, appends "slot " and "5", and sets at to 11. The
  // second round finds no brace, appends " holds no records" and leaves the loop. The loop header
  // has no step of its own, because each round moves at by a different length.
  for (size_t at = 0; at < text.size();) {
    // The search goes by bytes. That works on Japanese text in UTF-8, where each byte of a
    // multibyte character is 0x80 or above and so cannot equal a brace. In Shift_JIS the second
    // byte of a character can have the value of '{' or '}', and a character could then be cut in
    // two.
    const size_t open = text.find('{', at);
    // Without an opening brace there is no closing one to look for, so npos is handed on and the
    // one test below covers both cases. The search begins at the opening brace, so a '}' that
    // stands before it is copied as ordinary text.
    const size_t close = open == std::string::npos ? open : text.find('}', open);
    // No complete place is left: there is either no '{' at all or one that is not closed. The rest
    // is copied as it is, an unclosed brace included, and the loop has to be left here, because at
    // does not move on this path and the same round would repeat for ever.
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    // The text between the previous place and this one. Its length is 0 where the text begins with
    // a place, as "{file}: {sectors} is marked as deleted data in the dump" does, and then nothing
    // is added.
    out += text.substr(at, open - at);
    // Starts one past the opening brace and is two shorter than the whole place, so neither brace
    // is in the name: with open = 5 and close = 10 it takes 4 bytes from 6, "slot". An empty pair
    // of braces gives an empty name.
    const std::string name = text.substr(open + 1, close - open - 1);
    // Names are compared exactly, and where two arguments share one the first is used. A place
    // such as {1} is a name like any other here: it is filled by an argument named "1", and not by
    // the first in the list.
    const auto arg = std::find_if(args.begin(), args.end(),
                                  [&](const NoteArg& given) { return name == given.name; });
    // A place without an argument stays in the output with its braces, so in the example a missing
    // slot would show as "{slot}", 6 bytes from 5, and the gap can be seen. The words of a value
    // go into out and are not searched again, so braces inside a value, in a file name for
    // instance, are not taken for a place.
    out +=
        arg != args.end() ? ValueWords(arg->value, language) : text.substr(open, close - open + 1);
    // Moves past the closing brace. Where the place is the last thing in the text, at now equals
    // its size and the loop ends: in "R{r}" the brace closes at 3, at becomes 4, and the text has
    // 4 bytes. It is also what makes each round advance, since close lies beyond the old at.
    at = close + 1;
  }
  return out;
}

// The English name of a kind of disk, which PutVerdict sets at the start of its line; kSecondUser,
// for example, gives "second user or scenario disk". The cases are tied to the table by the
// spelling of the key alone: if a key is renamed there and not here, the code still compiles and
// the name comes out empty.
const char* KindWords(DiskKind kind) {
  // As in ValueWords there is no default label, so that a kind added to DiskKind can be noticed
  // when this is compiled. A new kind needs both a case here and a row under "kind:" in the table.
  switch (kind) {
    case DiskKind::kProgram: return English("kind:program");
    case DiskKind::kUser: return English("kind:user");
    case DiskKind::kSecondUser: return English("kind:second-user");
    case DiskKind::kBlank: return English("kind:blank");
    case DiskKind::kCutOff: return English("kind:cut-off");
    case DiskKind::kShutOut: return English("kind:shut-out");
  }
  // Only for a value that is none of the enumerators. It is an empty string, as for a key that has
  // no row, so the caller can still build its line from the result.
  return "";
}
