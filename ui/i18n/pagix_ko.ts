<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<!-- Texts of Qt's own file dialog (QtQuick.Dialogs) that Qt's Korean catalogues lack. -->
<context>
    <name>FileDialog</name>
    <message>
        <source>File name</source>
        <translation>파일 이름</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>필터</translation>
    </message>
</context>
</TS>
