<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Language</name>
    <message>
        <source>--lang needs a language: ru or en</source>
        <translation>после --lang нужен язык: ru или en</translation>
    </message>
    <message>
        <source>--lang: unknown language %1 (ru or en)</source>
        <extracomment>%1 is what the user typed after --lang</extracomment>
        <translation>--lang: неизвестный язык %1 (ru или en)</translation>
    </message>
    <message>
        <source>The program&apos;s own translation (%1) is missing</source>
        <extracomment>%1 is the language&apos;s code, ru or en</extracomment>
        <translation>Нет собственного перевода программы (%1)</translation>
    </message>
    <message>
        <source>%1 is missing (qt6-translations-l10n): Qt&apos;s own dialogs will speak English</source>
        <extracomment>%1 is a file path; the package names the Debian package that provides it</extracomment>
        <translation>Нет файла %1 (qt6-translations-l10n): стандартные окна Qt будут на английском</translation>
    </message>
</context>
</TS>
