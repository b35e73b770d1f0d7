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
    <name>ParameterFiles</name>
    <message numerus="yes">
        <source>%n row(s) applied in the window only: the controller is unchanged until %1</source>
        <extracomment>%n is how many rows a review filled in, %1 the write button&apos;s caption.</extracomment>
        <translation>
            <numerusform>%n row applied in the window only: the controller is unchanged until %1</numerusform>
            <numerusform>%n rows applied in the window only: the controller is unchanged until %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SiteCli</name>
    <message numerus="yes">
        <source>%n row(s) differ from the template: %1</source>
        <extracomment>%1: the rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>
            <numerusform>%n row differs from the template: %1</numerusform>
            <numerusform>%n rows differ from the template: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>would write %n row(s): %1</source>
        <extracomment>%1: the rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>
            <numerusform>would write %n row: %1</numerusform>
            <numerusform>would write %n rows: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SiteReviewDialog</name>
    <message numerus="yes">
        <source>%1 (%2): %n row(s) differ</source>
        <extracomment>a turnstile in the review: %1 its name, %2 its port, %n how many rows differ</extracomment>
        <translation>
            <numerusform>%1 (%2): %n row differs</numerusform>
            <numerusform>%1 (%2): %n rows differ</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n row(s)</source>
        <translation>
            <numerusform>%n row</numerusform>
            <numerusform>%n rows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n turnstile(s)</source>
        <translation>
            <numerusform>%n turnstile</numerusform>
            <numerusform>%n turnstiles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n template value(s) outside the row&apos;s range, left unticked unless you tick them.</source>
        <translation>
            <numerusform>%n template value outside its row&apos;s range, left unticked unless you tick it.</numerusform>
            <numerusform>%n template values outside their rows&apos; ranges, left unticked unless you tick them.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SiteWindow</name>
    <message numerus="yes">
        <source>%n turnstile(s)</source>
        <translation>
            <numerusform>%n turnstile</numerusform>
            <numerusform>%n turnstiles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>writing… %n row(s) written</source>
        <translation>
            <numerusform>writing… %n row written</numerusform>
            <numerusform>writing… %n rows written</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>reading back… %n row(s)</source>
        <translation>
            <numerusform>reading back… %n row</numerusform>
            <numerusform>reading back… %n rows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) differ</source>
        <translation>
            <numerusform>%n row differs</numerusform>
            <numerusform>%n rows differ</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %n turnstile(s)…</source>
        <translation>
            <numerusform>Reading %n turnstile…</numerusform>
            <numerusform>Reading %n turnstiles…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %n turnstile(s) to compare them with their templates…</source>
        <translation>
            <numerusform>Reading %n turnstile to compare it with its template…</numerusform>
            <numerusform>Reading %n turnstiles to compare them with their templates…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Writing to %n turnstile(s)…</source>
        <translation>
            <numerusform>Writing to %n turnstile…</numerusform>
            <numerusform>Writing to %n turnstiles…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n applied</source>
        <translation>
            <numerusform>%n applied</numerusform>
            <numerusform>%n applied</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n as expected</source>
        <translation>
            <numerusform>%n as expected</numerusform>
            <numerusform>%n as expected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n differ</source>
        <translation>
            <numerusform>%n differs</numerusform>
            <numerusform>%n differ</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n stopped</source>
        <translation>
            <numerusform>%n stopped</numerusform>
            <numerusform>%n stopped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n written</source>
        <translation>
            <numerusform>%n written</numerusform>
            <numerusform>%n written</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not read</source>
        <translation>
            <numerusform>%n not read</numerusform>
            <numerusform>%n not read</numerusform>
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
