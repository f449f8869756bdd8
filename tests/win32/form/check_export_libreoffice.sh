#!/bin/sh
# Opens the workbook that form_win32_tests exported through Quorvel.exe's save
# dialog in LibreOffice (headless, with a private profile), converts it to CSV
# and compares the rows with those PreparedLog.cpp wrote into the receive log.
#   check_export_libreoffice.sh SOFFICE WORKBOOK
set -eu
soffice=$1
workbook=$2
[ -f "$workbook" ] || { echo "no exported workbook at $workbook" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-export-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/out"
# 44: comma, 34: double quote, 76: UTF-8, 1: from the first line; every text
# cell quoted, so that a cell read as a number or a date would show.
if ! HOME="$work" timeout 90 "$soffice" --headless --norestore "-env:UserInstallation=file://$work/profile" \
     --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true' --outdir "$work/out" "$workbook" \
     >"$work/soffice.log" 2>&1; then
  cat "$work/soffice.log" >&2
  echo "LibreOffice could not convert $workbook" >&2
  exit 1
fi
csv="$work/out/$(basename "${workbook%.*}").csv"
[ -f "$csv" ] || { cat "$work/soffice.log" >&2; echo "LibreOffice wrote no CSV" >&2; exit 1; }

# The newest row was stamped when the test ran: its date is checked for its form.
tr -d '\r' <"$csv" |
  sed '2s#^"[0-9]\{4\}/[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]",#"<today>",#' >"$work/got.csv"
cat >"$work/want.csv" <<'CSV'
"日期","昵称","文件名","QQ","存放路径"
"<today>","王五","清单,2024.xlsx","10003","C:\收件\王五\"
"2024/03/02 18:30:00","李四","photo 1.jpg","10002","C:\收件\李四\"
"2024/03/01 09:05:07","张三","报告.docx","10001","C:\收件\张三\"
CSV
if ! diff -u "$work/want.csv" "$work/got.csv"; then
  echo "the rows LibreOffice read differ from the receive log" >&2
  exit 1
fi
echo "LibreOffice read the header and $(($(wc -l <"$work/got.csv") - 1)) rows"
