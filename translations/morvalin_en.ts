<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>HistoryDialog</name>
    <message numerus="yes">
        <source>%n of at most %1 entries</source>
        <extracomment>%n entries are kept now; %1 is the most the history keeps</extracomment>
        <translation>
            <numerusform>%n of at most %1 entries</numerusform>
            <numerusform>%n of at most %1 entries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LiveAngleWindow</name>
    <message numerus="yes">
        <source>Polling %n per second</source>
        <extracomment>The status while the angle is asked for %n times a second</extracomment>
        <translation>
            <numerusform>Polling %n per second</numerusform>
            <numerusform>Polling %n per second</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n per second</source>
        <extracomment>How often the angle is asked for</extracomment>
        <translation>
            <numerusform>%n per second</numerusform>
            <numerusform>%n per second</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped: no answer %n times in a row</source>
        <translation>
            <numerusform>Stopped: no answer %n time in a row</numerusform>
            <numerusform>Stopped: no answer %n times in a row</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TraceWindow</name>
    <message numerus="yes">
        <source>%n entries</source>
        <extracomment>How many bytes and events the list holds</extracomment>
        <translation>
            <numerusform>%n entry</numerusform>
            <numerusform>%n entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older entries dropped (the last %1 are kept)</source>
        <extracomment>%n entries went to make room; %1 is how many the list keeps</extracomment>
        <translation>
            <numerusform>%n older entry dropped (the last %1 are kept)</numerusform>
            <numerusform>%n older entries dropped (the last %1 are kept)</numerusform>
        </translation>
    </message>
</context>
</TS>
