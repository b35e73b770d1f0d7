<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Cli</name>
    <message>
        <source>%1 needs a port name</source>
        <extracomment>%1 is the option, --port</extracomment>
        <translation>после %1 нужно имя порта</translation>
    </message>
    <message>
        <source>%1 needs a rate</source>
        <extracomment>%1 is the option, --baud</extracomment>
        <translation>после %1 нужна скорость</translation>
    </message>
    <message>
        <source>--baud: %1 is not a rate from 1 to 4000000</source>
        <extracomment>%1 is what was given after --baud</extracomment>
        <translation>--baud: %1 — не скорость от 1 до 4000000</translation>
    </message>
    <message>
        <source>%1 needs a file name</source>
        <extracomment>%1 is the option, --trace or -o</extracomment>
        <translation>после %1 нужно имя файла</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>неизвестный ключ %1</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>неизвестная команда %1</translation>
    </message>
    <message>
        <source>%1 needs milliseconds</source>
        <extracomment>%1 is the option, --interval</extracomment>
        <translation>после %1 нужно число миллисекунд</translation>
    </message>
    <message>
        <source>--interval: %1 is not a number of ms from 10 to 3600000</source>
        <extracomment>%1 is what was given after --interval</extracomment>
        <translation>--interval: %1 — не число мс от 10 до 3600000</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>лишний аргумент %1</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>не указана команда</translation>
    </message>
    <message>
        <source>%1 needs a parameter set file or NN=VALUE arguments</source>
        <extracomment>%1 is the command, write or verify</extracomment>
        <translation>для %1 нужен файл набора параметров или аргументы NN=ЗНАЧЕНИЕ</translation>
    </message>
    <message>
        <source>ports lists every port; it takes no --port</source>
        <translation>ports перечисляет все порты; --port с ней не указывается</translation>
    </message>
    <message>
        <source>%1 ms  %2</source>
        <extracomment>A reading: %1 milliseconds since the start, %2 the window&apos;s own &quot;Текущий угол: ...&quot; text</extracomment>
        <translation>%1 мс  %2</translation>
    </message>
    <message>
        <source>device server, not checked</source>
        <extracomment>The state of a port that leads to a device server on the network</extracomment>
        <translation>сервер устройств, не проверялся</translation>
    </message>
    <message>
        <source>no COMn links in %1</source>
        <extracomment>%1 is the folder of the port links</extracomment>
        <translation>в %1 нет ссылок COMn</translation>
    </message>
    <message>
        <source>serial devices: none</source>
        <extracomment>The heading of the list of serial devices that follows</extracomment>
        <translation>последовательные устройства: нет</translation>
    </message>
    <message>
        <source>serial devices:</source>
        <translation>последовательные устройства:</translation>
    </message>
    <message>
        <source>Try &apos;morvalin-cli --help&apos;.</source>
        <translation>Подробнее: morvalin-cli --help</translation>
    </message>
    <message>
        <source>%1: the trace was not written in full</source>
        <extracomment>%1 is the trace file</extracomment>
        <translation>%1: журнал обмена записан не полностью</translation>
    </message>
    <message>
        <source>%1 needs a site file</source>
        <extracomment>%1 is the option, --site</extracomment>
        <translation>после %1 нужен файл объекта</translation>
    </message>
    <message>
        <source>--site is given once</source>
        <translation>--site указывается один раз</translation>
    </message>
    <message>
        <source>%1 needs a turnstile name</source>
        <extracomment>%1 is the option, --only</extracomment>
        <translation>после %1 нужно имя турникета</translation>
    </message>
    <message>
        <source>ports lists every port; it takes no --site</source>
        <translation>ports перечисляет все порты; --site с ней не указывается</translation>
    </message>
    <message>
        <source>--site says the ports, rates and gates: it takes no --port, --baud or --gate</source>
        <translation>порты, скорости и калитки задаёт --site: --port, --baud и --gate с ним не указываются</translation>
    </message>
    <message>
        <source>--only names turnstiles of a --site</source>
        <translation>--only выбирает турникеты из --site</translation>
    </message>
    <message>
        <source>%1 works on a site: it needs --site</source>
        <extracomment>%1 is the command, check, apply or turnstiles</extracomment>
        <translation>%1 работает с объектом: нужен --site</translation>
    </message>
    <message>
        <source>report needs -o FILE.pdf, FILE.html or FILE.csv</source>
        <translation>для report нужен -o ФАЙЛ.pdf, ФАЙЛ.html или ФАЙЛ.csv</translation>
    </message>
    <message>
        <source>teach: %1 is not a row number 00 to 18</source>
        <extracomment>%1 is what was given as the row</extracomment>
        <translation>teach: %1 — не номер параметра от 00 до 18</translation>
    </message>
    <message>
        <source>--passes needs a number of permissions from 1 to 1000</source>
        <translation>--passes требует число разрешений от 1 до 1000</translation>
    </message>
    <message>
        <source>--period needs whole seconds from 1 to 99</source>
        <translation>--period требует целое число секунд от 1 до 99</translation>
    </message>
    <message>
        <source>teach needs the row to teach, 00 to 18</source>
        <translation>teach требует номер параметра, от 00 до 18</translation>
    </message>
    <message>
        <source>row %1 is not an angle: only rows 00 to 08, 12, 14 and 15 are taught</source>
        <extracomment>%1 is the row number, e.g. 09</extracomment>
        <translation>параметр %1 — не угол: обучаются только параметры 00–08, 12, 14 и 15</translation>
    </message>
    <message>
        <source>test-cycle needs --passes N</source>
        <translation>test-cycle требует --passes N</translation>
    </message>
    <message>
        <source>teach, test-cycle and restore work on one turnstile: one --port, or --site with one --only</source>
        <translation>teach, test-cycle и restore работают с одним турникетом: один --port или --site с одним --only</translation>
    </message>
    <message>
        <source>nothing written: answer the question on a terminal, or give --yes</source>
        <translation>ничего не записано: ответьте на вопрос в терминале или укажите --yes</translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation>ничего не записано</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>%1 what is pending, %2 the command that puts it back
----------
%1 the values to put back, %2 the command that does it</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1; nothing written (--force teaches it all the same)</source>
        <extracomment>%1 says which angle lies outside which range</extracomment>
        <translation>%1; ничего не записано (--force записывает его всё равно)</translation>
    </message>
    <message>
        <source>Write %1?</source>
        <extracomment>%1 the row&apos;s caption and its old and new value</extracomment>
        <translation>Записать %1?</translation>
    </message>
    <message>
        <source>no pass test begins before rows 03 and 04 are put back</source>
        <translation>тест проходов не начинается, пока параметры 03 и 04 не возвращены</translation>
    </message>
    <message>
        <source>%1 ms  %2 %3 permission</source>
        <extracomment>%1 milliseconds since the first permission, %2 &quot;C1&quot; or &quot;C2&quot;, %3 its direction</extracomment>
        <translation>%1 мс  %2 разрешение: %3</translation>
    </message>
    <message>
        <source>%1 ms  stopped: &quot;B&quot; every 500 ms until the controller is ready</source>
        <extracomment>%1 milliseconds since the first permission</extracomment>
        <translation>%1 мс  остановлено: &quot;B&quot; каждые 500 мс, пока турникет не готов</translation>
    </message>
    <message>
        <source>rows 03 and 04 put back: 03=%1, 04=%2</source>
        <extracomment>%1 and %2 the values written back into rows 03 and 04</extracomment>
        <translation>параметры 03 и 04 возвращены: 03=%1, 04=%2</translation>
    </message>
    <message>
        <source>no pass test left rows 03 and 04 to put back</source>
        <translation>тест проходов не оставил параметров 03 и 04 для возврата</translation>
    </message>
    <message>
        <source>%1?</source>
        <extracomment>%1 what is to be put back</extracomment>
        <translation>%1?</translation>
    </message>
    <message>
        <source>%1 [y/N]</source>
        <extracomment>The answer to a question; %1 the question</extracomment>
        <translation>%1 [д/Н]</translation>
    </message>
    <message>
        <source>yes</source>
        <extracomment>The word that answers a question &quot;yes&quot;, besides &quot;y&quot; and &quot;yes&quot;</extracomment>
        <translation>да</translation>
    </message>
    <message>
        <source>report without --site is of one turnstile: one --port</source>
        <translation>report без --site — отчёт по одному турникету: один --port</translation>
    </message>
    <message>
        <source>%1: a report is a .pdf, .html or .csv file</source>
        <extracomment>%1: the report file given</extracomment>
        <translation>%1: отчёт — это файл .pdf, .html или .csv</translation>
    </message>
    <message>
        <source>%1: the report was not written: %2</source>
        <extracomment>%1: the report file; %2: why it was not written</extracomment>
        <translation>%1: отчёт не сохранён: %2</translation>
    </message>
    <message>
        <source>usage: morvalin-cli [--port NAME]... [--baud N] [--gate] [--json] [--trace FILE] [--lang ru|en] COMMAND [ARGS]
       morvalin-cli --site FILE [--only NAME]... [--json] [--trace FILE] [--lang ru|en] COMMAND [ARGS]

commands:
  read [-o FILE]                   read rows 00-15 (and 16-18 with --gate); print them;
                                   -o saves them as a parameter set file (with --site:
                                   -o FOLDER, one file per turnstile, named after it)
  write [--verify] [--save [--verify-eeprom]] [--force] FILE | NN=VALUE...
                                   check every value first, then write the rows in order;
                                   --verify reads them back, --save then sends &quot;M&quot;;
                                   --verify-eeprom then sends &quot;L&quot; and reads them again
                                   (the RAM is written again if the EEPROM did not take them);
                                   a file&apos;s values outside their rows&apos; ranges only with
                                   --force
  verify FILE | NN=VALUE...        read the rows named and list the differences
  save-eeprom                      &quot;M&quot;: RAM to EEPROM
  load-eeprom                      &quot;L&quot;: EEPROM to RAM
  angle [--watch] [--interval MS]  &quot;A&quot; once, or every MS ms (default 1000) until interrupted
  ports                            each COMn link and where it leads, and the serial devices

commissioning (one turnstile: one --port, or --site with one --only):
  teach ROW [--yes] [--force]      &quot;A&quot; and write the bar&apos;s angle to the angle row ROW
                                   (00-08, 12, 14, 15), then read it back; asks first
                                   unless --yes; an angle outside the row&apos;s range only
                                   with --force
  test-cycle --passes N [--period S]
                                   the pass test: rows 03 and 04 set to 123 and 117, N
                                   permissions &quot;C1&quot;, &quot;C2&quot;... one every S seconds
                                   (default 10), each pass measured, then &quot;B&quot; until ready
                                   and rows 03 and 04 put back; interrupted, it still
                                   puts them back
  restore [--yes]                  put back rows 03 and 04 that a pass test left
  report -o FILE.pdf|FILE.html|FILE.csv
                                   the visit report of this turnstile: its rows, and
                                   today&apos;s teach-ins and pass tests

site commands (with --site; read, write, verify, save-eeprom, load-eeprom and angle run
on every turnstile of the site at once):
  check                            read each turnstile and compare it with its template;
                                   list the differences
  apply [--save [--verify-eeprom]] [--dry-run] [--force] [--report FILE]
                                   write to each turnstile the rows that differ from its
                                   template and read them back; --save then sends &quot;M&quot; to
                                   each turnstile whose rows all read back as written;
                                   --dry-run only reads and lists what would be written;
                                   a template&apos;s values outside their rows&apos; ranges only
                                   with --force;
                                   --report also writes the visit report of the apply
  report -o FILE.pdf|FILE.html|FILE.csv
                                   read each turnstile and write the visit report
  turnstiles                       list the turnstiles as this program reads the site:
                                   name, port, rate, gate, template, note; sends nothing

options:
  --port NAME    COM1, any COMn, or a device path; repeat to run on several lines at once
                 (default: the port stored by the window)
  --baud N       line rate instead of the stored one (default 9600)
  --gate         include the gate rows 16-18
  --site FILE    every turnstile of a site file (.mvsite): its ports, rates and gates;
                 not with --port, --baud or --gate
  --only NAME    only the turnstile of that name; repeat for several
  --json         one JSON document per port (with --site: per turnstile) on standard output
  --trace FILE   write every byte sent and received to FILE (&quot;-&quot;: standard error)
  --lang ru|en   the language of the messages (default: the locale&apos;s)
  --help, --version

exit status: 0 done; 1 the controller did not answer or refused, or interrupted;
2 usage, file or value error (nothing sent); 3 the port could not be opened;
4 differences (verify, check, apply --dry-run, a row read back other than written).
With several ports or turnstiles the worst status wins: 2, then 3, 1, 4.
</source>
        <extracomment>The whole of --help. Keep the command and option names, the layout in two columns and lines of at most 100 characters.</extracomment>
        <translation>вызов: morvalin-cli [--port ИМЯ]... [--baud N] [--gate] [--json] [--trace ФАЙЛ] [--lang ru|en] КОМАНДА [АРГУМЕНТЫ]
       morvalin-cli --site ФАЙЛ [--only ИМЯ]... [--json] [--trace ФАЙЛ] [--lang ru|en] КОМАНДА [АРГУМЕНТЫ]

команды:
  read [-o ФАЙЛ]                   прочитать параметры 00-15 (и 16-18 с --gate) и вывести их;
                                   -o сохраняет их в файл набора параметров (с --site:
                                   -o ПАПКА, по файлу на турникет, с его именем)
  write [--verify] [--save [--verify-eeprom]] [--force] ФАЙЛ | NN=ЗНАЧЕНИЕ...
                                   сначала проверить все значения, затем записать
                                   параметры по порядку; --verify читает их обратно,
                                   --save затем посылает &quot;M&quot;; --verify-eeprom затем
                                   посылает &quot;L&quot; и читает их снова (если EEPROM их не
                                   приняла, они записываются в RAM снова); значения из файла вне
                                   диапазонов параметров записываются только с --force
  verify ФАЙЛ | NN=ЗНАЧЕНИЕ...     прочитать указанные параметры и показать различия
  save-eeprom                      &quot;M&quot;: из RAM в EEPROM
  load-eeprom                      &quot;L&quot;: из EEPROM в RAM
  angle [--watch] [--interval MS]  &quot;A&quot; один раз или каждые MS мс (по умолчанию 1000),
                                   пока не прервут
  ports                            ссылки COMn и куда они ведут, и последовательные
                                   устройства

ввод в эксплуатацию (один турникет: один --port или --site с одним --only):
  teach ROW [--yes] [--force]      &quot;A&quot; и записать угол бруса в угловой параметр ROW
                                   (00-08, 12, 14, 15), затем прочитать его обратно;
                                   без --yes сначала спрашивает; угол вне диапазона
                                   параметра записывается только с --force
  test-cycle --passes N [--period S]
                                   тест проходов: параметры 03 и 04 получают 123 и 117,
                                   N разрешений &quot;C1&quot;, &quot;C2&quot;... каждые S секунд
                                   (по умолчанию 10), каждый проход измеряется, затем &quot;B&quot;,
                                   пока турникет не готов, и параметры 03 и 04
                                   возвращаются; прерванный, он всё равно их возвращает
  restore [--yes]                  вернуть параметры 03 и 04, оставленные тестом проходов
  report -o ФАЙЛ.pdf|ФАЙЛ.html|ФАЙЛ.csv
                                   отчёт о выезде по этому турникету: его параметры
                                   и сегодняшние обучения и тесты проходов

команды объекта (с --site; read, write, verify, save-eeprom, load-eeprom и angle
выполняются на всех турникетах объекта сразу):
  check                            прочитать каждый турникет и сравнить с его шаблоном;
                                   показать различия
  apply [--save [--verify-eeprom]] [--dry-run] [--force] [--report ФАЙЛ]
                                   записать в каждый турникет параметры, которые
                                   отличаются от его шаблона, и прочитать их обратно;
                                   --save затем посылает &quot;M&quot; каждому турникету, у которого
                                   все параметры прочитались такими, как записаны;
                                   --dry-run только читает и показывает, что было бы
                                   записано; значения шаблона вне диапазонов параметров
                                   записываются только с --force;
                                   --report также сохраняет отчёт о выезде
  report -o ФАЙЛ.pdf|ФАЙЛ.html|ФАЙЛ.csv
                                   прочитать каждый турникет и сохранить отчёт о выезде
  turnstiles                       перечислить турникеты так, как программа читает объект:
                                   имя, порт, скорость, калитка, шаблон, примечание; ничего
                                   не передаёт

ключи:
  --port ИМЯ     COM1, любой COMn или путь к устройству; повторите, чтобы работать
                 на нескольких линиях сразу (по умолчанию: порт, сохранённый окном)
  --baud N       скорость линии вместо сохранённой (по умолчанию 9600)
  --gate         включить параметры калитки 16-18
  --site ФАЙЛ    все турникеты файла объекта (.mvsite): их порты, скорости и калитки;
                 не вместе с --port, --baud или --gate
  --only ИМЯ     только турникет с этим именем; повторите для нескольких
  --json         по документу JSON на порт (с --site: на турникет) в стандартный вывод
  --trace ФАЙЛ   записывать каждый переданный и принятый байт в ФАЙЛ
                 (&quot;-&quot;: в стандартный поток ошибок)
  --lang ru|en   язык сообщений (по умолчанию: по локали)
  --help, --version

код завершения: 0 готово; 1 турникет не ответил или отказал, либо команда прервана;
2 ошибка вызова, файла или значения (ничего не передано); 3 порт не удалось открыть;
4 различия (verify, check, apply --dry-run, параметр прочитан не таким, как записан).
При нескольких портах или турникетах итог — худший из кодов: 2, затем 3, 1, 4.
</translation>
    </message>
</context>
<context>
    <name>CliTexts</name>
    <message>
        <source>Interrupted.</source>
        <translation>Прервано.</translation>
    </message>
    <message>
        <source>Port %1 not open: %2</source>
        <extracomment>%1: the port; %2: why it did not open</extracomment>
        <translation>Порт %1 не открыт: %2</translation>
    </message>
    <message>
        <source>No parameter was written.</source>
        <translation>Ни один параметр не записан.</translation>
    </message>
    <message>
        <source>Parameters written: %1</source>
        <extracomment>%1: row numbers, e.g. &quot;04, 09&quot;</extracomment>
        <translation>Записаны параметры: %1</translation>
    </message>
    <message>
        <source>%1: wrote %2, read back %3</source>
        <extracomment>%1: a row number; %2: the value written; %3: the value read back</extracomment>
        <translation>%1: записано %2, прочитано %3</translation>
    </message>
    <message>
        <source>Other values read back: %1</source>
        <extracomment>%1: row numbers, e.g. &quot;04, 09&quot;</extracomment>
        <translation>Прочитаны не те значения: %1</translation>
    </message>
    <message>
        <source>Parameters that differ: %1</source>
        <extracomment>%1: row numbers, e.g. &quot;04, 09&quot;</extracomment>
        <translation>Отличаются параметры: %1</translation>
    </message>
    <message>
        <source>No parameter given.</source>
        <translation>Нет ни одного параметра.</translation>
    </message>
    <message>
        <source>Rows 16–18 (for the gate) are sent only with --gate.</source>
        <translation>Параметры 16–18 (для калитки) передаются только с --gate.</translation>
    </message>
    <message>
        <source>%1: cannot write the file: it is a folder</source>
        <extracomment>%1: the file asked for</extracomment>
        <translation>%1: не удаётся записать файл: это папка</translation>
    </message>
    <message>
        <source>%1: cannot write the file: no such folder</source>
        <translation>%1: не удаётся записать файл: нет такой папки</translation>
    </message>
    <message>
        <source>%1: cannot open the file: %2</source>
        <extracomment>%1: the trace file; %2: the system&apos;s reason</extracomment>
        <translation>%1: не удаётся открыть файл: %2</translation>
    </message>
    <message>
        <source>%1: the trace was not written in full</source>
        <extracomment>%1: the trace file</extracomment>
        <translation>%1: журнал обмена записан не полностью</translation>
    </message>
    <message>
        <source>No port chosen: give --port or choose a port in Morvalin.</source>
        <translation>Порт не выбран: укажите --port или выберите порт в Morvalin.</translation>
    </message>
    <message>
        <source>%1 and %2: the same port is given twice.</source>
        <extracomment>%1 and %2: two names of one port, e.g. COM1 and /dev/ttyUSB0</extracomment>
        <translation>%1 и %2: один и тот же порт указан дважды.</translation>
    </message>
    <message>
        <source>%1: cannot write the file: %2</source>
        <extracomment>%1: the file asked for; %2: why it cannot be written</extracomment>
        <translation>%1: не удаётся записать файл: %2</translation>
    </message>
    <message>
        <source>%1: a FIFO that no program reads; nothing was sent</source>
        <extracomment>%1: the trace file, a FIFO (named pipe) no program has open for reading</extracomment>
        <translation>%1: именованный канал, который не читает ни одна программа; ничего не отправлено</translation>
    </message>
    <message>
        <source>Not known whether written: %1</source>
        <extracomment>%1: rows whose write got no whole answer and could not be read back, e.g. &quot;04&quot;</extracomment>
        <translation>Неизвестно, записаны ли: %1</translation>
    </message>
    <message>
        <source>No answer after &quot;M&quot;: the save is not confirmed.</source>
        <translation>Нет ответа после &quot;M&quot;: сохранение не подтверждено.</translation>
    </message>
    <message>
        <source>EEPROM verified: read back as written after &quot;L&quot;.</source>
        <translation>EEPROM проверена: после &quot;L&quot; прочитано как записано.</translation>
    </message>
    <message>
        <source>The EEPROM did not take the values: after &quot;L&quot; they read back otherwise. They were written to the RAM again; not saved.</source>
        <translation>EEPROM не приняла значения: после &quot;L&quot; они прочитаны иначе. Они снова записаны в RAM; не сохранено.</translation>
    </message>
    <message>
        <source>Saved, but the EEPROM check after &quot;L&quot; did not go through.</source>
        <translation>Сохранено, но проверка EEPROM после &quot;L&quot; не прошла.</translation>
    </message>
    <message>
        <source>--baud: %1; the line is set to it all the same</source>
        <extracomment>%1: &quot;960 baud is not a standard rate&quot;</extracomment>
        <translation>--baud: %1; линия всё равно настраивается на неё</translation>
    </message>
</context>
<context>
    <name>CommissionTexts</name>
    <message>
        <source>passed</source>
        <extracomment>A pass&apos;s verdict
----------
The verdict of a whole pass test</extracomment>
        <translation>пройден</translation>
    </message>
    <message>
        <source>not measured</source>
        <extracomment>A pass&apos;s verdict: no angle was read</extracomment>
        <translation>не измерен</translation>
    </message>
    <message>
        <source>failed: the bar did not move</source>
        <extracomment>A pass&apos;s verdict: the bar stayed at rest</extracomment>
        <translation>не пройден: брус не двигался</translation>
    </message>
    <message>
        <source>failed: the bar did not come back in time</source>
        <extracomment>A pass&apos;s verdict: the bar left and did not return in time</extracomment>
        <translation>не пройден: брус не вернулся вовремя</translation>
    </message>
    <message>
        <source>failed: the bar did not turn far enough</source>
        <extracomment>A pass&apos;s verdict: the bar did not turn far enough</extracomment>
        <translation>не пройден: брус повернулся недостаточно</translation>
    </message>
    <message>
        <source>failed: the bar came to rest at another angle</source>
        <extracomment>A pass&apos;s verdict: it came to rest at another angle</extracomment>
        <translation>не пройден: брус остановился под другим углом</translation>
    </message>
    <message>
        <source>entry</source>
        <extracomment>The direction of a permission (&quot;C1&quot;)</extracomment>
        <translation>вход</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>выход</translation>
    </message>
    <message>
        <source>pass %1, %2: left rest after %3 ms, back after %4 ms, farthest angle %5, rest after %6: %7</source>
        <extracomment>%1 the pass&apos;s number, %2 its direction, %3 and %4 milliseconds since its permission, %5 an angle, %6 the rest angle after it, %7 the verdict</extracomment>
        <translation>проход %1, %2: покинул исходное положение через %3 мс, вернулся через %4 мс, крайний угол %5, угол покоя после %6: %7</translation>
    </message>
    <message>
        <source>entry %1 of %2 passed, exit %3 of %4 passed: %5</source>
        <extracomment>%1 of %2 entry passes passed, %3 of %4 exit passes; %5 the verdict</extracomment>
        <translation>вход: пройдено %1 из %2, выход: пройдено %3 из %4: %5</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>не пройден</translation>
    </message>
    <message>
        <source>Rows 03 and 04 may still hold the pass test&apos;s values (123 and 117) since %1: put back 03=%2 and 04=%3</source>
        <extracomment>%1 when the test began; %2 and %3 the values rows 03 and 04 held before it</extracomment>
        <translation>Параметры 03 и 04, возможно, всё ещё содержат значения теста проходов (123 и 117) с %1: верните 03=%2 и 04=%3</translation>
    </message>
    <message>
        <source>Put back by hand: 03=%1 and 04=%2</source>
        <extracomment>After the designed message that rows 03 and 04 were not put back</extracomment>
        <translation>Верните вручную: 03=%1 и 04=%2</translation>
    </message>
    <message>
        <source>The pass test did not begin: the values of rows 03 and 04 to put back could not be kept in the history (%1)</source>
        <extracomment>%1 why the history could not record</extracomment>
        <translation>Тест проходов не начат: значения параметров 03 и 04 для возврата не удалось сохранить в журнале (%1)</translation>
    </message>
    <message>
        <source>The angle %1 is outside the range of %2 %3</source>
        <extracomment>%1 the angle, %2 the row&apos;s caption, %3 its range label</extracomment>
        <translation>Угол %1 вне диапазона параметра %2 %3</translation>
    </message>
    <message>
        <source>Defaults: left rest beyond %1, a swing of at least %2, back within %3 ms, rest again within %4</source>
        <extracomment>The default tolerances of a pass test</extracomment>
        <translation>По умолчанию: покинул исходное положение дальше %1, отклонение не меньше %2, вернулся за %3 мс, угол покоя в пределах %4</translation>
    </message>
</context>
<context>
    <name>DocumentText</name>
    <message>
        <source>00  Initialisation angle</source>
        <translation>00  Угол инициализации</translation>
    </message>
    <message>
        <source>01  End position angle (+)</source>
        <translation>01  Угол крайнего положения (+)</translation>
    </message>
    <message>
        <source>02  End position angle (-)</source>
        <translation>02  Угол крайнего положения (-)</translation>
    </message>
    <message>
        <source>03  Motor start angle for the return home (+)</source>
        <translation>03  Угол включения двигателя для возврата в исх. положение (+)</translation>
    </message>
    <message>
        <source>04  Motor start angle for the return home (-)</source>
        <translation>04  Угол включения двигателя для возврата в исх. положение (-)</translation>
    </message>
    <message>
        <source>05  Clutch trip angle (+)</source>
        <translation>05  Угол срабатывания муфты (+)</translation>
    </message>
    <message>
        <source>06  Clutch trip angle (-)</source>
        <translation>06  Угол срабатывания муфты (-)</translation>
    </message>
    <message>
        <source>07  High/low speed changeover angle (+)</source>
        <translation>07  Угол перехода бол/мал скорость (+)</translation>
    </message>
    <message>
        <source>08  High/low speed changeover angle (-)</source>
        <translation>08  Угол перехода бол/мал скорость (-)</translation>
    </message>
    <message>
        <source>09  Low speed value</source>
        <translation>09  Значение низкой скорости</translation>
    </message>
    <message>
        <source>10  High speed value</source>
        <translation>10  Значение высокой скорости</translation>
    </message>
    <message>
        <source>11  Passage wait after permission</source>
        <translation>11  Время ожидания прохода после разрешения</translation>
    </message>
    <message>
        <source>12  Working stroke angle</source>
        <translation>12  Угол рабочего хода</translation>
    </message>
    <message>
        <source>13  Passage mode</source>
        <translation>13  Режим прохода </translation>
    </message>
    <message>
        <source>14  Motor start angle after permission (+)</source>
        <translation>14 Угол включения двигателя после разрешения (+)</translation>
    </message>
    <message>
        <source>15  Motor start angle after permission (-)</source>
        <translation>15 Угол включения двигателя после разрешения (-)</translation>
    </message>
    <message>
        <source>16  High/low speed changeover angle on the return (+) (gate)</source>
        <translation>16  Угол перехода бол/мал скорость (+) при возврате  (для калитки)</translation>
    </message>
    <message>
        <source>17  High/low speed changeover angle on the return (-) (gate)</source>
        <translation>17  Угол перехода бол/мал скорость (-) при возврате  (для калитки)</translation>
    </message>
    <message>
        <source>18  Pause before the return home (gate)</source>
        <translation>18 Длит. паузы перед возвратом в исх. положение  (для калитки)</translation>
    </message>
    <message>
        <source>Invalid value of the parameter &apos;%1&apos;!</source>
        <extracomment>The designed &quot;Недопустимое значение параметра &apos;%1&apos;!&quot; in English; %1 a row&apos;s caption</extracomment>
        <translation>Недопустимое значение параметра &apos;%1&apos;!</translation>
    </message>
    <message>
        <source>No answer from the turnstile!</source>
        <extracomment>The designed &quot;Нет ответа от турникета!&quot; in English</extracomment>
        <translation>Нет ответа от турникета!</translation>
    </message>
    <message>
        <source>The original values of parameters 03 and 04 were not restored!</source>
        <extracomment>The designed &quot;Исходные значения параметров 03 и 04 не восстановлены!&quot; in English</extracomment>
        <translation>Исходные значения параметров 03 и 04 не восстановлены!</translation>
    </message>
    <message>
        <source>Parameter read error: </source>
        <extracomment>The designed &quot;Ошибка чтения параметра: &quot; in English, a row&apos;s caption after it</extracomment>
        <translation>Ошибка чтения параметра: </translation>
    </message>
    <message>
        <source>Parameter write error: </source>
        <extracomment>The designed &quot;Ошибка записи параметра: &quot; in English, a row&apos;s caption after it</extracomment>
        <translation>Ошибка записи параметра: </translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>Документ PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Web page (*.html *.htm)</source>
        <translation>Веб-страница (*.html *.htm)</translation>
    </message>
    <message>
        <source>Spreadsheet, CSV (*.csv)</source>
        <translation>Таблица CSV (*.csv)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Все файлы (*)</translation>
    </message>
    <message>
        <source>Morvalin parameters (*.mvp)</source>
        <translation>Наборы параметров Morvalin (*.mvp)</translation>
    </message>
    <message>
        <source>Morvalin sites (*.mvsite)</source>
        <translation>Объекты Morvalin (*.mvsite)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Текстовые файлы (*.txt)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>FileTexts</name>
    <message>
        <source>File &quot;%1&quot;, line %2</source>
        <extracomment>%1 is a file name, %2 a line number in it</extracomment>
        <translation>Файл &quot;%1&quot;, строка %2</translation>
    </message>
    <message>
        <source>File &quot;%1&quot;</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Файл &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Argument %1 (&quot;%2&quot;)</source>
        <extracomment>%1 is the argument&apos;s position on the command line (1-based), %2 the argument</extracomment>
        <translation>Аргумент %1 (&quot;%2&quot;)</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <extracomment>why a folder cannot be opened as a parameter set</extracomment>
        <translation>это папка</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>%1 is the system&apos;s reason</extracomment>
        <translation>не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>cannot be written: %1</source>
        <extracomment>%1 is the system&apos;s reason</extracomment>
        <translation>не удаётся записать: %1</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <extracomment>why a FIFO, a device or a socket cannot be opened as a parameter set</extracomment>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>too large for a parameter set (over %1 KiB)</source>
        <extracomment>%1 is the largest size of a parameter set file in KiB</extracomment>
        <translation>слишком велик для набора параметров (больше %1 КиБ)</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>не текст в кодировке UTF-8</translation>
    </message>
    <message>
        <source>the first line does not hold the header &quot;%1&quot;</source>
        <extracomment>%1 is the header the first line must hold (not translated)</extracomment>
        <translation>нет заголовка &quot;%1&quot; в первой строке</translation>
    </message>
    <message>
        <source>unknown format version &quot;%1&quot;</source>
        <extracomment>%1 is the version the file&apos;s header names</extracomment>
        <translation>неизвестная версия формата &quot;%1&quot;</translation>
    </message>
    <message>
        <source>expected a row as &quot;NN=value&quot;, not &quot;%1&quot;</source>
        <extracomment>%1 is the offending line</extracomment>
        <translation>ожидается строка вида &quot;NN=значение&quot;, а не &quot;%1&quot;</translation>
    </message>
    <message>
        <source>unknown parameter &quot;%1&quot; (00...18 are known)</source>
        <extracomment>%1 is the row number as written</extracomment>
        <translation>неизвестный параметр &quot;%1&quot; (допустимы 00...18)</translation>
    </message>
    <message>
        <source>parameter %1 was already given in argument %2</source>
        <translation>параметр %1 уже задан в аргументе %2</translation>
    </message>
    <message>
        <source>parameter %1 was already given on line %2</source>
        <translation>параметр %1 уже задан в строке %2</translation>
    </message>
    <message>
        <source>the value &quot;%1&quot; is not a whole number from 0 to 255</source>
        <extracomment>%1 is the value as written</extracomment>
        <translation>значение &quot;%1&quot; не целое число от 0 до 255</translation>
    </message>
    <message>
        <source>cannot create the folder &quot;%1&quot;: %2</source>
        <extracomment>%1 is a folder, %2 the system&apos;s reason</extracomment>
        <translation>не удаётся создать папку &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>cannot name the entry in %1: %2</source>
        <extracomment>%1 is the history folder, %2 the system&apos;s reason</extracomment>
        <translation>не удаётся дать записи имя в папке %1: %2</translation>
    </message>
    <message>
        <source>no free file name for the entry</source>
        <translation>нет свободного имени файла для записи</translation>
    </message>
    <message>
        <source>Cannot remove the old history entry &quot;%1&quot;</source>
        <extracomment>%1 is the file of the old entry; the new entry was recorded</extracomment>
        <translation>Не удаётся удалить старую запись истории &quot;%1&quot;</translation>
    </message>
    <message>
        <source>internal error: %1</source>
        <extracomment>%1 is the message of an unexpected exception</extracomment>
        <translation>внутренняя ошибка: %1</translation>
    </message>
    <message>
        <source>History not recorded: %1</source>
        <extracomment>%1 is why the history entry was not recorded</extracomment>
        <translation>История не записана: %1</translation>
    </message>
    <message>
        <source>Could not save the file %1: %2</source>
        <extracomment>%1 is the file, %2 the system&apos;s reason</extracomment>
        <translation>Не удалось сохранить файл %1: %2</translation>
    </message>
    <message>
        <source>the entries in %1 may not last a power cut: %2</source>
        <extracomment>%1 is the history folder, %2 the system&apos;s reason</extracomment>
        <translation>записи в %1 могут не пережить отключения питания: %2</translation>
    </message>
    <message>
        <source>not a regular file (a device, a FIFO or a socket); it is not replaced</source>
        <extracomment>why a file is not saved over a device, a FIFO or a socket of that name</extracomment>
        <translation>не обычный файл (устройство, именованный канал или сокет); он не заменяется</translation>
    </message>
    <message>
        <source>a symbolic link of another user in a folder open to everyone; it is not followed</source>
        <extracomment>why a file is not saved through a link another user made in /tmp or the like</extracomment>
        <translation>символическая ссылка другого пользователя в общей папке; по ней не переходят</translation>
    </message>
    <message>
        <source>a symbolic link to another user&apos;s file; it is not written through</source>
        <translation>символическая ссылка на файл другого пользователя; через неё не пишут</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>Read all</source>
        <extracomment>What an entry of the history did: read every row from the controller</extracomment>
        <translation>Чтение</translation>
    </message>
    <message>
        <source>Write all</source>
        <extracomment>What an entry of the history did: wrote every row into the controller</extracomment>
        <translation>Запись</translation>
    </message>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <extracomment>%1 is the folder the history&apos;s files are kept in</extracomment>
        <translation>Папка: %1</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>Действие</translation>
    </message>
    <message>
        <source>Rows</source>
        <extracomment>Column: how many rows the entry holds</extracomment>
        <translation>Параметров</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <source>Review the entry against the window&apos;s values</source>
        <translation>Сравнить запись со значениями в окне</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message numerus="yes">
        <source>%n of at most %1 entries</source>
        <extracomment>%n entries are kept now; %1 is the most the history keeps</extracomment>
        <translation>
            <numerusform>%n запись (хранится не больше %1)</numerusform>
            <numerusform>%n записи (хранится не больше %1)</numerusform>
            <numerusform>%n записей (хранится не больше %1)</numerusform>
        </translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Turnstile</source>
        <translation>Турникет</translation>
    </message>
    <message>
        <source>S&amp;ite:</source>
        <translation>О&amp;бъект:</translation>
    </message>
    <message>
        <source>T&amp;urnstile:</source>
        <translation>&amp;Турникет:</translation>
    </message>
    <message>
        <source>All entries</source>
        <translation>Все записи</translation>
    </message>
    <message>
        <source>All turnstiles</source>
        <translation>Все турникеты</translation>
    </message>
    <message>
        <source>none</source>
        <extracomment>A row without a value in one of two history entries.</extracomment>
        <translation>нет</translation>
    </message>
    <message>
        <source>The first entry on this port: nothing to compare with.</source>
        <translation>Первая запись по этому порту: сравнивать не с чем.</translation>
    </message>
    <message>
        <source>No change from the entry before on this port.</source>
        <translation>С предыдущей записи по этому порту ничего не изменилось.</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>без изменений</translation>
    </message>
    <message>
        <source>%1: %2 → %3</source>
        <extracomment>A row&apos;s change between two history entries: row number, old value, new value.</extracomment>
        <translation>%1: %2 → %3</translation>
    </message>
    <message>
        <source>Changed from the entry before on this port:</source>
        <translation>Изменилось с предыдущей записи по этому порту:</translation>
    </message>
    <message>
        <source>Compare with controller</source>
        <translation>Сравнение с турникетом</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Изменения</translation>
    </message>
    <message>
        <source>Time: %1</source>
        <extracomment>%1 is the entry&apos;s local time with its zone.</extracomment>
        <translation>Время: %1</translation>
    </message>
    <message>
        <source>Save to EEPROM</source>
        <extracomment>What an entry of the history did: &quot;M&quot;, the controller&apos;s RAM into its EEPROM</extracomment>
        <translation>Сохранение в EEPROM</translation>
    </message>
    <message>
        <source>Teach-in</source>
        <extracomment>What an entry of the history did: took the bar&apos;s angle as a row&apos;s value</extracomment>
        <translation>Обучение</translation>
    </message>
    <message>
        <source>Teach-in undone</source>
        <extracomment>What an entry of the history did: put a taught row&apos;s old value back</extracomment>
        <translation>Обучение отменено</translation>
    </message>
    <message>
        <source>Pass test begun</source>
        <extracomment>What an entry of the history did: began a pass test (rows 03 and 04 as found)</extracomment>
        <translation>Тест проходов начат</translation>
    </message>
    <message>
        <source>Pass test ended</source>
        <extracomment>What an entry of the history did: ended a pass test</extracomment>
        <translation>Тест проходов закончен</translation>
    </message>
</context>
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
<context>
    <name>LineSettingsDialog</name>
    <message>
        <source>%1 Properties</source>
        <extracomment>The dialog&apos;s title; %1 is the port name, e.g. COM1</extracomment>
        <translation>Свойства: %1</translation>
    </message>
    <message>
        <source>Device: %1</source>
        <extracomment>%1 is the device path or network address the port name leads to</extracomment>
        <translation>Устройство: %1</translation>
    </message>
    <message>
        <source>State: %1</source>
        <extracomment>%1 is the device&apos;s state, e.g. &quot;Busy: in use by ...&quot;</extracomment>
        <translation>Состояние: %1</translation>
    </message>
    <message>
        <source>Raw TCP carries only the data: these settings belong to the device server and are set there.</source>
        <translation>По простому TCP идут только данные: эти настройки задаются на самом сервере устройств.</translation>
    </message>
    <message>
        <source>These settings are sent to the device server (RFC 2217).</source>
        <translation>Эти настройки передаются серверу устройств (RFC 2217).</translation>
    </message>
    <message>
        <source>None</source>
        <comment>parity</comment>
        <extracomment>Parity</extracomment>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Нечёт</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Чёт</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Маркер</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Пробел</translation>
    </message>
    <message>
        <source>Hardware</source>
        <extracomment>Flow control by the RTS/CTS lines</extracomment>
        <translation>Аппаратное</translation>
    </message>
    <message>
        <source>None</source>
        <comment>flow control</comment>
        <extracomment>Flow control</extracomment>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Port Settings</source>
        <translation>Настройки порта</translation>
    </message>
    <message>
        <source>&amp;Bits per second:</source>
        <translation>&amp;Бит в секунду:</translation>
    </message>
    <message>
        <source>&amp;Data bits:</source>
        <translation>Биты &amp;данных:</translation>
    </message>
    <message>
        <source>&amp;Parity:</source>
        <translation>&amp;Чётность:</translation>
    </message>
    <message>
        <source>&amp;Stop bits:</source>
        <translation>&amp;Стоповые биты:</translation>
    </message>
    <message>
        <source>&amp;Flow control:</source>
        <translation>&amp;Управление потоком:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Адаптер</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>USB ID</source>
        <extracomment>Column: the adapter&apos;s USB vendor and product id</extracomment>
        <translation>Код USB</translation>
    </message>
    <message>
        <source>Link target</source>
        <extracomment>Column: where the port&apos;s link would lead</extracomment>
        <translation>Куда ведёт ссылка</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Обновить</translation>
    </message>
    <message>
        <source>tcp://host:port or rfc2217://host:port</source>
        <extracomment>Keep tcp:// and rfc2217://; host and port are what the user fills in</extracomment>
        <translation>tcp://узел:порт или rfc2217://узел:порт</translation>
    </message>
    <message>
        <source>&amp;Network address:</source>
        <translation>&amp;Сетевой адрес:</translation>
    </message>
    <message>
        <source>(no link: the default)</source>
        <extracomment>The port name has no link and leads to its default device</extracomment>
        <translation>(ссылки нет: по умолчанию)</translation>
    </message>
    <message>
        <source>(linked now, missing)</source>
        <extracomment>The port&apos;s link leads here now, but the device is not there</extracomment>
        <translation>(сюда ведёт ссылка, устройства нет)</translation>
    </message>
    <message>
        <source>(linked now)</source>
        <extracomment>The port&apos;s link leads here now</extracomment>
        <translation>(сюда ведёт ссылка)</translation>
    </message>
    <message>
        <source>Wrong network address %1: %2</source>
        <extracomment>%1 is the address typed, %2 what is wrong with it</extracomment>
        <translation>Неверный сетевой адрес %1: %2</translation>
    </message>
    <message>
        <source>Could not point %1 at %2: %3</source>
        <extracomment>%1 is the port name (COM1), %2 the device or address, %3 the reason</extracomment>
        <translation>Не удалось связать %1 с %2: %3</translation>
    </message>
</context>
<context>
    <name>LiveAngleWindow</name>
    <message numerus="yes">
        <source>Polling %n per second</source>
        <extracomment>The status while the angle is asked for %n times a second</extracomment>
        <translation>
            <numerusform>Опрос %n раз в секунду</numerusform>
            <numerusform>Опрос %n раза в секунду</numerusform>
            <numerusform>Опрос %n раз в секунду</numerusform>
        </translation>
    </message>
    <message>
        <source>Live Angle</source>
        <translation>Угол в реальном времени</translation>
    </message>
    <message numerus="yes">
        <source>%n per second</source>
        <extracomment>How often the angle is asked for</extracomment>
        <translation>
            <numerusform>%n раз в секунду</numerusform>
            <numerusform>%n раза в секунду</numerusform>
            <numerusform>%n раз в секунду</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <extracomment>Starts asking for the angle</extracomment>
        <translation>&amp;Запустить</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>&amp;Остановить</translation>
    </message>
    <message>
        <source>&amp;Export CSV...</source>
        <translation>&amp;Экспорт в CSV...</translation>
    </message>
    <message>
        <source>&amp;Rate:</source>
        <translation>&amp;Частота опроса:</translation>
    </message>
    <message>
        <source>Last %1 s</source>
        <extracomment>The chart&apos;s title; %1 is a number of seconds</extracomment>
        <translation>Последние %1 с</translation>
    </message>
    <message>
        <source>Time, s</source>
        <extracomment>The time axis, in seconds</extracomment>
        <translation>Время, с</translation>
    </message>
    <message>
        <source>Angle</source>
        <extracomment>The bar&apos;s angle, in the controller&apos;s unit</extracomment>
        <translation>Угол</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Опрос остановлен</translation>
    </message>
    <message>
        <source>Readings: %1   No answer: %2</source>
        <extracomment>%1 angles received, %2 polls without an answer</extracomment>
        <translation>Показаний: %1   Без ответа: %2</translation>
    </message>
    <message numerus="yes">
        <source>Stopped: no answer %n times in a row</source>
        <translation>
            <numerusform>Опрос остановлен: нет ответа %n раз подряд</numerusform>
            <numerusform>Опрос остановлен: нет ответа %n раза подряд</numerusform>
            <numerusform>Опрос остановлен: нет ответа %n раз подряд</numerusform>
        </translation>
    </message>
    <message>
        <source>no answer</source>
        <extracomment>The last poll of the angle got no answer</extracomment>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Экспорт в CSV</translation>
    </message>
    <message>
        <source>Teach-in</source>
        <extracomment>Above the Take buttons</extracomment>
        <translation>Обучение</translation>
    </message>
    <message>
        <source>Take %1</source>
        <extracomment>Takes the bar&apos;s angle as the value of row %1</extracomment>
        <translation>Взять %1</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <extracomment>Puts back the value the last teach-in replaced</extracomment>
        <translation>&amp;Отменить</translation>
    </message>
</context>
<context>
    <name>ParameterFiles</name>
    <message>
        <source>Open Parameters</source>
        <translation>Открыть параметры</translation>
    </message>
    <message>
        <source>Save Parameters As</source>
        <translation>Сохранить параметры как</translation>
    </message>
    <message>
        <source>&amp;Open Parameters...</source>
        <translation>&amp;Открыть параметры...</translation>
    </message>
    <message>
        <source>&amp;Save Parameters As...</source>
        <translation>&amp;Сохранить параметры как...</translation>
    </message>
    <message>
        <source>Compare With &amp;File...</source>
        <translation>Сравнить с &amp;файлом...</translation>
    </message>
    <message>
        <source>Compare With &amp;Controller...</source>
        <translation>Сравнить с &amp;турникетом...</translation>
    </message>
    <message>
        <source>&amp;History...</source>
        <translation>&amp;История...</translation>
    </message>
    <message>
        <source>File: %1</source>
        <extracomment>Where the compared values come from; %1 is the file&apos;s name. The first word heads the review&apos;s column.</extracomment>
        <translation>Файл: %1</translation>
    </message>
    <message>
        <source>Compare With File</source>
        <translation>Сравнить с файлом</translation>
    </message>
    <message>
        <source>Controller on %1</source>
        <extracomment>Where the compared values come from; %1 is the port, e.g. COM1. The first word heads the review&apos;s column.</extracomment>
        <translation>Турникет на %1</translation>
    </message>
    <message>
        <source>Compare With Controller</source>
        <translation>Сравнить с турникетом</translation>
    </message>
    <message>
        <source>History: %1</source>
        <extracomment>Where the compared values come from; %1 is the history entry&apos;s file name. The first word heads the review&apos;s column.</extracomment>
        <translation>История: %1</translation>
    </message>
    <message>
        <source>Open From History</source>
        <translation>Открыть из истории</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) applied in the window only: the controller is unchanged until %1</source>
        <extracomment>%n is how many rows a review filled in, %1 the write button&apos;s caption.</extracomment>
        <translation>
            <numerusform>%n параметр перенесён только в окно: в турникете ничего не изменится до нажатия %1</numerusform>
            <numerusform>%n параметра перенесены только в окно: в турникете ничего не изменится до нажатия %1</numerusform>
            <numerusform>%n параметров перенесены только в окно: в турникете ничего не изменится до нажатия %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PassTestWindow</name>
    <message>
        <source>%1.
Put them back now?</source>
        <extracomment>%1 says what a pass test left and what to put back</extracomment>
        <translation>%1.
Вернуть их сейчас?</translation>
    </message>
    <message>
        <source>The line is busy; try again when the command is done.</source>
        <extracomment>The line was busy with another command</extracomment>
        <translation>Линия занята; повторите, когда команда закончится.</translation>
    </message>
    <message>
        <source>Pass Test</source>
        <translation>Тест проходов</translation>
    </message>
    <message>
        <source>During the test the bar turns by itself, in both directions, again and again. Nobody may stand in the lane or pass through it until the test has ended.</source>
        <translation>Во время теста брус сам поворачивается в обе стороны, снова и снова. Никто не должен стоять в проходе или проходить через него, пока тест не закончится.</translation>
    </message>
    <message>
        <source>The lane is &amp;clear, and stays clear during the test</source>
        <translation>Проход &amp;свободен и останется свободным во время теста</translation>
    </message>
    <message>
        <source> s</source>
        <extracomment>Seconds, after a number</extracomment>
        <translation> с</translation>
    </message>
    <message>
        <source> ms</source>
        <extracomment>Milliseconds, after a number</extracomment>
        <translation> мс</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Цикл</translation>
    </message>
    <message>
        <source>&amp;Period:</source>
        <extracomment>The time between two permissions</extracomment>
        <translation>&amp;Период:</translation>
    </message>
    <message>
        <source>P&amp;asses:</source>
        <extracomment>How many permissions the test gives, entry and exit by turns</extracomment>
        <translation>П&amp;роходов:</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Вердикт</translation>
    </message>
    <message>
        <source>Left rest beyond:</source>
        <translation>Покинул исходное дальше:</translation>
    </message>
    <message>
        <source>Swing at least:</source>
        <translation>Отклонение не меньше:</translation>
    </message>
    <message>
        <source>Rest again within:</source>
        <translation>Угол покоя в пределах:</translation>
    </message>
    <message>
        <source>Back within:</source>
        <translation>Вернулся за:</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <extracomment>Starts the pass test</extracomment>
        <translation>&amp;Начать</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>&amp;Остановить</translation>
    </message>
    <message>
        <source>#</source>
        <extracomment>The columns of the pass table: the pass&apos;s number</extracomment>
        <translation>№</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Направление</translation>
    </message>
    <message>
        <source>Sent, s</source>
        <extracomment>When its permission went, in seconds since the first</extracomment>
        <translation>Время, с</translation>
    </message>
    <message>
        <source>Left, ms</source>
        <extracomment>When the bar left its rest position, ms after the permission</extracomment>
        <translation>Покинул, мс</translation>
    </message>
    <message>
        <source>Back, ms</source>
        <extracomment>When it was back at rest, ms after the permission</extracomment>
        <translation>Вернулся, мс</translation>
    </message>
    <message>
        <source>Farthest</source>
        <extracomment>The angle farthest from rest</extracomment>
        <translation>Крайний</translation>
    </message>
    <message>
        <source>Rest after</source>
        <extracomment>The rest angle after the pass</extracomment>
        <translation>Покой после</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Не начат</translation>
    </message>
    <message>
        <source>No pass test begins before rows 03 and 04 are put back.</source>
        <translation>Тест проходов не начинается, пока параметры 03 и 04 не возвращены.</translation>
    </message>
    <message>
        <source>Permission %1 of %2: %3</source>
        <extracomment>%1 of %2 permissions sent; %3 the direction</extracomment>
        <translation>Разрешение %1 из %2: %3</translation>
    </message>
    <message>
        <source>Stopped: waiting for the controller to be ready, then rows 03 and 04 are put back</source>
        <translation>Остановлен: ожидание готовности турникета, затем параметры 03 и 04 будут возвращены</translation>
    </message>
    <message>
        <source>Ended: rows 03 and 04 put back (03=%1, 04=%2)</source>
        <extracomment>%1 and %2 the values written back</extracomment>
        <translation>Закончен: параметры 03 и 04 возвращены (03=%1, 04=%2)</translation>
    </message>
    <message>
        <source>Putting back rows 03 and 04; the window closes when they are</source>
        <translation>Параметры 03 и 04 возвращаются; окно закроется, когда они будут возвращены</translation>
    </message>
</context>
<context>
    <name>PortStatus</name>
    <message>
        <source>No port chosen</source>
        <translation>Порт не выбран</translation>
    </message>
    <message>
        <source>open</source>
        <extracomment>The port&apos;s state</extracomment>
        <translation>открыт</translation>
    </message>
    <message>
        <source>open again: the device came back</source>
        <extracomment>The port&apos;s state: its adapter was unplugged and is back</extracomment>
        <translation>снова открыт: устройство вернулось</translation>
    </message>
    <message>
        <source>not open</source>
        <extracomment>The port&apos;s state</extracomment>
        <translation>не открыт</translation>
    </message>
    <message>
        <source>not open: %1</source>
        <extracomment>The port&apos;s state; %1 is why it could not be opened</extracomment>
        <translation>не открыт: %1</translation>
    </message>
    <message>
        <source>device gone (hung up); it will be reopened when it returns</source>
        <extracomment>The port&apos;s state: its adapter was unplugged</extracomment>
        <translation>устройство пропало (обрыв линии); порт откроется снова, когда оно вернётся</translation>
    </message>
    <message>
        <source>device gone (hung up); it will be reopened when it returns (back, but %1)</source>
        <extracomment>The port&apos;s state: its adapter was unplugged, is back and cannot be opened; %1 says why</extracomment>
        <translation>устройство пропало (обрыв линии); порт откроется снова, когда оно вернётся (вернулось, но %1)</translation>
    </message>
    <message>
        <source>connection lost; the next command reconnects (%1)</source>
        <extracomment>The network port&apos;s state; %1 says how the connection ended</extracomment>
        <translation>связь потеряна; следующая команда подключится заново (%1)</translation>
    </message>
    <message>
        <source>open again: connected anew</source>
        <extracomment>The network port&apos;s state: it connected again after the connection dropped</extracomment>
        <translation>снова открыт: соединение восстановлено</translation>
    </message>
    <message>
        <source>no line settings held</source>
        <translation>нет настроек линии</translation>
    </message>
    <message>
        <source>open; %1</source>
        <extracomment>The port&apos;s state; %1 says that another program may be using the line</extracomment>
        <translation>открыт; %1</translation>
    </message>
</context>
<context>
    <name>PortTexts</name>
    <message>
        <source>in use by another program</source>
        <translation>его держит другая программа</translation>
    </message>
    <message>
        <source>in use by another copy of this program (pid %1)</source>
        <extracomment>%1 is the process id of the other copy</extracomment>
        <translation>его держит другая копия этой программы (процесс %1)</translation>
    </message>
    <message>
        <source>in use by %1 (pid %2)</source>
        <extracomment>%1 is the holder&apos;s command name (&quot;?&quot; when unknown), %2 its process id</extracomment>
        <translation>его держит %1 (процесс %2)</translation>
    </message>
    <message>
        <source>you are in the group %1 since your last login; log out and in again</source>
        <extracomment>%1 is the device&apos;s group</extracomment>
        <translation>вас добавили в группу %1 после последнего входа в систему; выйдите из системы и войдите снова</translation>
    </message>
    <message>
        <source>join the group %1: sudo usermod -aG %1 $USER, then log in again</source>
        <extracomment>%1 is the device&apos;s group; the command stays as it is</extracomment>
        <translation>нужно состоять в группе %1: sudo usermod -aG %1 $USER, затем войти в систему заново</translation>
    </message>
    <message>
        <source>not a port name</source>
        <translation>не имя порта</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation>это не последовательный порт</translation>
    </message>
    <message>
        <source>open in this program</source>
        <translation>открыт этой программой</translation>
    </message>
    <message>
        <source>not a COMn name</source>
        <translation>не имя вида COMn</translation>
    </message>
    <message>
        <source>no device</source>
        <translation>устройство не выбрано</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <extracomment>%1 is the folder of the port links</extracomment>
        <translation>не удаётся создать %1</translation>
    </message>
    <message>
        <source>another program held it a moment ago; try again</source>
        <translation>его только что держала другая программа; попробуйте ещё раз</translation>
    </message>
    <message>
        <source>unknown host %1 (%2)</source>
        <extracomment>%1 is the host name, %2 the resolver&apos;s reason</extracomment>
        <translation>неизвестный узел %1 (%2)</translation>
    </message>
    <message>
        <source>%1 refused the connection</source>
        <extracomment>%1 is the device server&apos;s address, host:port</extracomment>
        <translation>%1 отказал в соединении</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 s</source>
        <extracomment>%1 is the device server&apos;s address, host:port; %2 seconds</extracomment>
        <translation>%1 не ответил за %2 с</translation>
    </message>
    <message>
        <source>%1 closed the connection</source>
        <extracomment>%1 is the device server&apos;s address, host:port</extracomment>
        <translation>%1 закрыл соединение</translation>
    </message>
    <message>
        <source>%1 is already held by this or another program</source>
        <extracomment>%1 is the device server&apos;s address, host:port</extracomment>
        <translation>%1 уже занят этой или другой программой</translation>
    </message>
    <message>
        <source>%1 does not read what it is sent (a faulty or hostile device server)</source>
        <extracomment>%1 is the device server&apos;s address, host:port</extracomment>
        <translation>%1 не принимает передаваемые ему данные (сервер устройств неисправен или ведёт себя враждебно)</translation>
    </message>
    <message>
        <source>unknown kind of address (tcp:// or rfc2217:// wanted)</source>
        <translation>неизвестный вид адреса (нужен tcp:// или rfc2217://)</translation>
    </message>
    <message>
        <source>the host name in the address is not valid</source>
        <translation>неверное имя узла в адресе</translation>
    </message>
    <message>
        <source>the address has no port number</source>
        <translation>в адресе нет номера порта</translation>
    </message>
    <message>
        <source>the port number in the address is not valid (1..65535)</source>
        <translation>неверный номер порта в адресе (1..65535)</translation>
    </message>
    <message>
        <source>not a network address</source>
        <translation>не сетевой адрес</translation>
    </message>
    <message>
        <source>the connection to %1 was lost</source>
        <extracomment>%1 is the device server&apos;s address, host:port</extracomment>
        <translation>соединение с %1 разорвано</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not sent: the line failed</source>
        <extracomment>%1 is the command&apos;s letter, M or L</extracomment>
        <translation>команда &quot;%1&quot; не передана: сбой линии</translation>
    </message>
    <message>
        <source>The command was not sent: the line to the controller failed.</source>
        <translation>Команда не передана: сбой линии связи с турникетом.</translation>
    </message>
    <message>
        <source>The command was not sent: %1</source>
        <extracomment>%1 is why the line failed, as the status bar tells it</extracomment>
        <translation>Команда не передана: %1</translation>
    </message>
    <message>
        <source>the runtime folder %1 (XDG_RUNTIME_DIR) does not exist, so no lock can be taken</source>
        <extracomment>%1 is the folder XDG_RUNTIME_DIR names</extracomment>
        <translation>папки %1 (XDG_RUNTIME_DIR) нет, и занять порт за собой нельзя</translation>
    </message>
    <message>
        <source>the lock folder %1 is a symbolic link; it must be a folder of your own</source>
        <translation>папка блокировок %1 — символическая ссылка; это должна быть ваша собственная папка</translation>
    </message>
    <message>
        <source>the lock folder %1 is not a folder</source>
        <translation>папка блокировок %1 — не папка</translation>
    </message>
    <message>
        <source>the lock folder %1 belongs to another user</source>
        <translation>папка блокировок %1 принадлежит другому пользователю</translation>
    </message>
    <message>
        <source>others may enter the lock folder %1 (mode %2); it must be 0700</source>
        <extracomment>%1 is the folder, %2 its mode in octal, e.g. 0777</extracomment>
        <translation>в папку блокировок %1 могут заходить другие (права %2); права должны быть 0700</translation>
    </message>
    <message>
        <source>the lock folder %1: %2</source>
        <extracomment>%1 is the lock folder, %2 the system&apos;s reason</extracomment>
        <translation>папка блокировок %1: %2</translation>
    </message>
    <message>
        <source>No such port</source>
        <extracomment>what the line settings dialog and the tool&apos;s port list say of a port name</extracomment>
        <translation>Нет такого порта</translation>
    </message>
    <message>
        <source>Missing</source>
        <extracomment>the port name leads to no device</extracomment>
        <translation>Нет устройства</translation>
    </message>
    <message>
        <source>Not a terminal</source>
        <translation>Не терминал</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Занят</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Нет доступа</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Доступен</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>ask the device&apos;s owner (%1) or add a udev rule that gives you access; no group would help (%1:%2, mode %3)</source>
        <extracomment>%1 is the device&apos;s owner, %2 its group, %3 its permission bits in octal</extracomment>
        <translation>обратитесь к владельцу устройства (%1) или добавьте правило udev, которое даст вам доступ; никакая группа не поможет (%1:%2, права %3)</translation>
    </message>
    <message>
        <source>Name or service not known</source>
        <translation>Имя или служба неизвестны</translation>
    </message>
    <message>
        <source>Temporary failure in name resolution</source>
        <translation>Временный сбой при разрешении имени</translation>
    </message>
    <message>
        <source>Non-recoverable failure in name resolution</source>
        <translation>Неустранимый сбой при разрешении имени</translation>
    </message>
    <message>
        <source>the name could not be resolved</source>
        <translation>имя не удалось разрешить</translation>
    </message>
    <message>
        <source>in use by a program this user cannot see (the lock was taken by pid %1, which has ended since)</source>
        <extracomment>%1 is the process id that took the lock and has ended since; whoever holds the device now cannot be looked into by this user</extracomment>
        <translation>его держит программа, которую этому пользователю не видно (блокировку взял процесс %1, он уже завершился)</translation>
    </message>
    <message>
        <source>no such port</source>
        <translation>нет такого порта</translation>
    </message>
    <message>
        <source>the device %1 is missing</source>
        <extracomment>%1 is the device the port name leads to</extracomment>
        <translation>устройство %1 отсутствует</translation>
    </message>
    <message>
        <source>the device %1 is missing (%2)</source>
        <extracomment>%1 is the device the port name leads to, %2 the system&apos;s reason</extracomment>
        <translation>устройство %1 отсутствует (%2)</translation>
    </message>
    <message>
        <source>%1 is not a serial port</source>
        <extracomment>%1 is the device the port name leads to</extracomment>
        <translation>%1 не последовательный порт</translation>
    </message>
    <message>
        <source>the device %1 is busy: %2</source>
        <extracomment>%1 is the device the port name leads to, %2 who holds it</extracomment>
        <translation>устройство %1 занято: %2</translation>
    </message>
    <message>
        <source>no access to %1: %2</source>
        <extracomment>%1 is the device the port name leads to, %2 what would help</extracomment>
        <translation>нет доступа к %1: %2</translation>
    </message>
    <message>
        <source>the port refused the line settings (%1)</source>
        <extracomment>%1 is the system&apos;s reason</extracomment>
        <translation>порт не принял настройки линии (%1)</translation>
    </message>
    <message>
        <source>the port refused the line settings</source>
        <translation>порт не принял настройки линии</translation>
    </message>
    <message>
        <source>another program may be using the line: what came back was no reply</source>
        <translation>возможно, линией пользуется другая программа: пришёл не ответ контроллера</translation>
    </message>
    <message>
        <source>no reply at row %1: another program may be using the line</source>
        <extracomment>%1: the row number, e.g. 05</extracomment>
        <translation>на параметре %1 пришёл не ответ: возможно, линией пользуется другая программа</translation>
    </message>
    <message>
        <source>%1 (pid %2)</source>
        <extracomment>%1 is a command name (&quot;?&quot; when unknown), %2 its process id</extracomment>
        <translation>%1 (процесс %2)</translation>
    </message>
    <message>
        <source>another program may be using the line: %1 has it open too</source>
        <extracomment>%1 names the processes, e.g. &quot;cat (pid 4242)&quot;</extracomment>
        <translation>возможно, линией пользуется другая программа: её держит открытой и %1</translation>
    </message>
    <message>
        <source>no reply at row %1: %2 has the line open too</source>
        <extracomment>%1: the row number, e.g. 05; %2 names the processes, e.g. &quot;cat (pid 4242)&quot;</extracomment>
        <translation>на параметре %1 не пришёл ответ: линию держит открытой и %2</translation>
    </message>
</context>
<context>
    <name>ReviewDialog</name>
    <message>
        <source>Review Parameters</source>
        <translation>Сравнение параметров</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Window</source>
        <extracomment>Column: the value in the main window&apos;s edit</extracomment>
        <translation>В окне</translation>
    </message>
    <message>
        <source>Other</source>
        <extracomment>Column: the value compared with (replaced by the first word of where it comes from)</extracomment>
        <translation>Другой набор</translation>
    </message>
    <message>
        <source>Note</source>
        <extracomment>Column: why a value needs a look</extracomment>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>&amp;Differences only</source>
        <translation>Только &amp;различия</translation>
    </message>
    <message>
        <source>&amp;Standard Values</source>
        <translation>&amp;Стандартные значения</translation>
    </message>
    <message>
        <source>Compare the window with the standard values</source>
        <translation>Сравнить окно со стандартными значениями</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <extracomment>Puts the ticked values into the main window&apos;s edits</extracomment>
        <translation>&amp;Применить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Standard values</source>
        <extracomment>Where the compared values come from; its first word heads their column</extracomment>
        <translation>Стандартные значения</translation>
    </message>
    <message>
        <source>Window compared with: %1</source>
        <extracomment>%1 is where the other values come from: a file, the controller, ...</extracomment>
        <translation>Окно сравнивается с: %1</translation>
    </message>
    <message>
        <source>Rows that differ: %1 of %2</source>
        <extracomment>%1 rows differ of the %2 rows that both sides have</extracomment>
        <translation>Параметров с различиями: %1 из %2</translation>
    </message>
    <message>
        <source>, ticked to apply: %1</source>
        <extracomment>Follows the rows that differ: how many of them Apply takes</extracomment>
        <translation>, отмечено для переноса: %1</translation>
    </message>
    <message>
        <source>; values outside the range: %1</source>
        <extracomment>Follows the summary: how many of the other values lie outside their row&apos;s range</extracomment>
        <translation>; значений вне диапазона: %1</translation>
    </message>
    <message>
        <source>Outside %1</source>
        <extracomment>%1 is the row&apos;s range, &quot;[ 3...12 ]&quot;.</extracomment>
        <translation>Вне диапазона %1</translation>
    </message>
    <message>
        <source>Outside %1: not ticked, so not applied</source>
        <extracomment>%1 is the row&apos;s range, &quot;[ 3...12 ]&quot;.</extracomment>
        <translation>Вне диапазона %1: не отмечено и не перенесено</translation>
    </message>
    <message>
        <source>The value %2 of row %1 lies outside its range %3.

Apply values outside their ranges to the window? They reach the controller only when you click %4.</source>
        <extracomment>%1 row number, %2 its value, %3 its range &quot;[ 3...12 ]&quot;, %4 the write button.</extracomment>
        <translation>Значение %2 параметра %1 вне его диапазона %3.

Перенести значения вне диапазона в окно? В турникет они попадут, только когда вы нажмёте %4.</translation>
    </message>
</context>
<context>
    <name>SiteCli</name>
    <message>
        <source>the line failed before &quot;%1&quot; went out</source>
        <extracomment>%1: the command letter, &quot;M&quot; or &quot;L&quot;</extracomment>
        <translation>сбой линии, команда &quot;%1&quot; не передана</translation>
    </message>
    <message>
        <source>%1  (template %2)</source>
        <extracomment>a row that differs from the template: the row&apos;s line, then the template&apos;s value</extracomment>
        <translation>%1  (в шаблоне %2)</translation>
    </message>
    <message>
        <source>matches the template</source>
        <translation>совпадает с шаблоном</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) differ from the template: %1</source>
        <extracomment>%1: the rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>
            <numerusform>от шаблона отличается %n параметр: %1</numerusform>
            <numerusform>от шаблона отличаются %n параметра: %1</numerusform>
            <numerusform>от шаблона отличаются %n параметров: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>read; there is no template to compare with</source>
        <translation>прочитан; шаблона для сравнения нет</translation>
    </message>
    <message>
        <source>%1  %2 → %3  %4</source>
        <extracomment>a row to be written: number, value read, value written, caption</extracomment>
        <translation>%1  %2 → %3  %4</translation>
    </message>
    <message>
        <source>nothing to write: matches the template</source>
        <translation>записывать нечего: совпадает с шаблоном</translation>
    </message>
    <message numerus="yes">
        <source>would write %n row(s): %1</source>
        <extracomment>%1: the rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>
            <numerusform>был бы записан %n параметр: %1</numerusform>
            <numerusform>были бы записаны %n параметра: %1</numerusform>
            <numerusform>были бы записаны %n параметров: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>written, read back as written, and saved to EEPROM</source>
        <translation>записано, прочитано верно и сохранено в EEPROM</translation>
    </message>
    <message>
        <source>written and read back as written; not saved</source>
        <translation>записано и прочитано верно; не сохранено</translation>
    </message>
    <message>
        <source>written and read back as written</source>
        <translation>записано и прочитано верно</translation>
    </message>
    <message>
        <source>no turnstile named %1 in %2; its turnstiles are:</source>
        <extracomment>%1: the names asked for; %2: the site file; then its turnstiles&apos; names, a line each</extracomment>
        <translation>в %2 нет турникета %1; в нём есть турникеты:</translation>
    </message>
    <message>
        <source>%1: no template to compare with for: %2; give the site or these turnstiles a &quot;template&quot;</source>
        <extracomment>%1: the site file; %2: turnstile names</extracomment>
        <translation>%1: турникеты %2 не с чем сравнить; задайте шаблон (&quot;template&quot;) объекту или этим турникетам</translation>
    </message>
    <message>
        <source>rows 16-18 are the gate&apos;s; these turnstiles have no gate: %1</source>
        <extracomment>%1: turnstile names</extracomment>
        <translation>параметры 16-18 относятся к калитке, а у этих турникетов калитки нет: %1</translation>
    </message>
    <message>
        <source>%1: not a folder; with --site, read -o names a folder for one file per turnstile</source>
        <extracomment>%1: the path given with -o</extracomment>
        <translation>%1: не папка; с --site ключ read -o задаёт папку, по файлу на турникет</translation>
    </message>
    <message>
        <source>%1: the folder cannot be made</source>
        <extracomment>%1: the path given with -o</extracomment>
        <translation>%1: не удаётся создать папку</translation>
    </message>
    <message>
        <source>%1: a report is a .pdf, .html or .csv file</source>
        <extracomment>%1: the report file given</extracomment>
        <translation>%1: отчёт сохраняется только в файл .pdf, .html или .csv</translation>
    </message>
    <message>
        <source>saved as %1</source>
        <extracomment>%1: the parameter set file written</extracomment>
        <translation>сохранено в %1</translation>
    </message>
    <message>
        <source>%1: the report was not written: %2</source>
        <extracomment>%1: the report file; %2: why it was not written</extracomment>
        <translation>%1: отчёт не записан: %2</translation>
    </message>
    <message>
        <source>no answer after &quot;M&quot;: the save is not confirmed</source>
        <translation>нет ответа после &quot;M&quot;: сохранение не подтверждено</translation>
    </message>
    <message>
        <source>an apply from %1 did not finish; rows %2 may have been written, none saved</source>
        <extracomment>%1: when the apply began (local time); %2: its rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>применение от %1 не завершилось; строки %2 могли быть записаны, ничего не сохранено</translation>
    </message>
    <message>
        <source>values written from this computer are not saved to EEPROM</source>
        <translation>значения, записанные с этого компьютера, не сохранены в EEPROM</translation>
    </message>
    <message>
        <source>written and read back as written; the save is not confirmed</source>
        <translation>записано и прочитано как записано; сохранение не подтверждено</translation>
    </message>
    <message>
        <source>not known whether written: %1</source>
        <extracomment>%1: rows whose write got no whole answer and could not be read back</extracomment>
        <translation>неизвестно, записаны ли: %1</translation>
    </message>
    <message>
        <source>%1: the site has no turnstiles</source>
        <extracomment>%1: the site file</extracomment>
        <translation>%1: в объекте нет турникетов</translation>
    </message>
    <message>
        <source>%1: %2, %3 baud</source>
        <extracomment>a turnstile of the listing: name, port, rate; then &quot; gate&quot; for one with a gate</extracomment>
        <translation>%1: %2, %3 бод</translation>
    </message>
    <message>
        <source>, gate</source>
        <translation>, калитка</translation>
    </message>
    <message>
        <source>, no template</source>
        <translation>, без шаблона</translation>
    </message>
    <message>
        <source>, template %1</source>
        <translation>, шаблон %1</translation>
    </message>
    <message>
        <source>the template&apos;s values outside their rows&apos; ranges (apply writes them only with --force):</source>
        <translation>значения шаблона вне диапазонов своих строк (apply запишет их только с --force):</translation>
    </message>
    <message>
        <source>the EEPROM did not take the values; they were written to the RAM again</source>
        <translation>EEPROM не приняла значения; они снова записаны в RAM</translation>
    </message>
    <message>
        <source>saved, but the EEPROM check after &quot;L&quot; did not go through</source>
        <translation>сохранено, но проверка EEPROM после &quot;L&quot; не прошла</translation>
    </message>
    <message>
        <source>written, read back as written, and saved to EEPROM, EEPROM verified</source>
        <translation>записано, прочитано как записано и сохранено в EEPROM, EEPROM проверена</translation>
    </message>
    <message>
        <source>written and read back as written; the EEPROM did not take it: not saved, the RAM written again</source>
        <translation>записано и прочитано как записано; EEPROM не приняла: не сохранено, RAM записана снова</translation>
    </message>
    <message>
        <source>written, read back as written, and saved; the EEPROM check did not go through</source>
        <translation>записано, прочитано как записано и сохранено; проверка EEPROM не прошла</translation>
    </message>
</context>
<context>
    <name>SiteEditDialog</name>
    <message>
        <source>Edit Site</source>
        <translation>Изменить объект</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Обзор...</translation>
    </message>
    <message>
        <source>Site &amp;name:</source>
        <translation>&amp;Имя объекта:</translation>
    </message>
    <message>
        <source>&amp;Template:</source>
        <translation>&amp;Шаблон:</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Добавить</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Убрать</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>&amp;Вверх</translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation>В&amp;низ</translation>
    </message>
    <message>
        <source>A serial device present, a COMn, a device path, or a device server&apos;s tcp://HOST:PORT or rfc2217://HOST:PORT</source>
        <translation>Подключённое последовательное устройство, COMn, путь к устройству или адрес сервера устройств tcp://УЗЕЛ:ПОРТ или rfc2217://УЗЕЛ:ПОРТ</translation>
    </message>
    <message>
        <source>Re&amp;fresh</source>
        <translation>О&amp;бновить</translation>
    </message>
    <message>
        <source>List the serial devices present again</source>
        <translation>Заново найти подключённые последовательные устройства</translation>
    </message>
    <message>
        <source>&amp;Gate rows 16-18 take part</source>
        <translation>Параметры &amp;калитки 16-18</translation>
    </message>
    <message>
        <source>Br&amp;owse...</source>
        <translation>Об&amp;зор...</translation>
    </message>
    <message>
        <source>Turnstile</source>
        <translation>Турникет</translation>
    </message>
    <message>
        <source>Na&amp;me:</source>
        <translation>И&amp;мя:</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Порт:</translation>
    </message>
    <message>
        <source>Bits per &amp;second:</source>
        <translation>Бит в &amp;секунду:</translation>
    </message>
    <message>
        <source>Templat&amp;e:</source>
        <translation>Ш&amp;аблон:</translation>
    </message>
    <message>
        <source>Note (free te&amp;xt):</source>
        <translation>Приме&amp;чание:</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>a serial device in the port list: %1 its kernel name (ttyUSB0), %2 the name a site keeps for it</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 %2 (%3)</source>
        <extracomment>a serial device in the port list: %1 its kernel name (ttyUSB0), %2 what the adapter reports (maker and product), %3 the name a site keeps for it</extracomment>
        <translation>%1 %2 (%3)</translation>
    </message>
    <message>
        <source>Turnstile %1</source>
        <extracomment>the name a new turnstile starts with; %1 a number</extracomment>
        <translation>Турникет %1</translation>
    </message>
    <message>
        <source>Choose Template</source>
        <translation>Выбрать шаблон</translation>
    </message>
    <message>
        <source>the site&apos;s</source>
        <extracomment>after &quot;Template:&quot;, standing for the site&apos;s own template</extracomment>
        <translation>общий</translation>
    </message>
</context>
<context>
    <name>SiteReviewDialog</name>
    <message>
        <source>Apply Template: %1</source>
        <extracomment>%1: the site&apos;s name</extracomment>
        <translation>Запись шаблона: %1</translation>
    </message>
    <message>
        <source>Nothing has been written yet. The ticked rows are written to their turnstiles and read back.</source>
        <translation>Пока ничего не записано. Отмеченные параметры будут записаны в свои турникеты и прочитаны обратно.</translation>
    </message>
    <message>
        <source>Turnstile / parameter</source>
        <translation>Турникет / параметр</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Прочитано</translation>
    </message>
    <message>
        <source>Template</source>
        <translation>Шаблон</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%2): %n row(s) differ</source>
        <extracomment>a turnstile in the review: %1 its name, %2 its port, %n how many rows differ</extracomment>
        <translation>
            <numerusform>%1 (%2): отличается %n параметр</numerusform>
            <numerusform>%1 (%2): отличаются %n параметра</numerusform>
            <numerusform>%1 (%2): отличаются %n параметров</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Save to EEPROM (&quot;M&quot;) where every written row reads back right</source>
        <translation>&amp;Сохранить в EEPROM (&quot;M&quot;) там, где все записанные параметры прочитались верно</translation>
    </message>
    <message>
        <source>&amp;Write</source>
        <translation>&amp;Записать</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>%1 ticked to write on %2.</source>
        <extracomment>%1: &quot;N rows&quot; (its own plural), %2: &quot;N turnstiles&quot;</extracomment>
        <translation>Отмечено к записи: %1 на %2.</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s)</source>
        <translation>
            <numerusform>%n параметр</numerusform>
            <numerusform>%n параметра</numerusform>
            <numerusform>%n параметров</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n turnstile(s)</source>
        <translation>
            <numerusform>%n турникете</numerusform>
            <numerusform>%n турникетах</numerusform>
            <numerusform>%n турникетах</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n template value(s) outside the row&apos;s range, left unticked unless you tick them.</source>
        <translation>
            <numerusform>%n значение шаблона вне диапазона параметра: оно не отмечено, отметьте его сами, если нужно.</numerusform>
            <numerusform>%n значения шаблона вне диапазона параметров: они не отмечены, отметьте их сами, если нужно.</numerusform>
            <numerusform>%n значений шаблона вне диапазона параметров: они не отмечены, отметьте их сами, если нужно.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (%2): %3</source>
        <extracomment>a turnstile in the review with nothing to write: %1 its name, %2 its port, %3 why (e.g. &quot;no answer&quot;, &quot;matches&quot;)</extracomment>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>&amp;Verify the EEPROM after saving</source>
        <translation>&amp;Проверить EEPROM после сохранения</translation>
    </message>
</context>
<context>
    <name>SiteTexts</name>
    <message>
        <source>an address must begin with tcp:// or rfc2217://</source>
        <translation>адрес должен начинаться с tcp:// или rfc2217://</translation>
    </message>
    <message>
        <source>the host name is not valid</source>
        <translation>неверное имя узла</translation>
    </message>
    <message>
        <source>the address has no port number</source>
        <translation>в адресе нет номера порта</translation>
    </message>
    <message>
        <source>the port number must be 1 to 65535</source>
        <translation>номер порта должен быть от 1 до 65535</translation>
    </message>
    <message>
        <source>not a network address</source>
        <translation>не сетевой адрес</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>%1: the system&apos;s reason</extracomment>
        <translation>не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>cannot be written: %1</source>
        <extracomment>%1: the system&apos;s reason</extracomment>
        <translation>не удаётся записать: %1</translation>
    </message>
    <message>
        <source>too large for a site file (over %1 KiB)</source>
        <extracomment>%1: the limit in KiB</extracomment>
        <translation>слишком велик для файла объекта (больше %1 КиБ)</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>не текст в кодировке UTF-8</translation>
    </message>
    <message>
        <source>the first line must be &quot;%1&quot;</source>
        <extracomment>%1: the header line the format requires</extracomment>
        <translation>первая строка должна быть &quot;%1&quot;</translation>
    </message>
    <message>
        <source>site file version &quot;%1&quot; is not one this program reads</source>
        <extracomment>%1: the version the file names</extracomment>
        <translation>версия файла объекта &quot;%1&quot; этой программе не известна</translation>
    </message>
    <message>
        <source>expected &quot;key = value&quot;, &quot;[turnstile name]&quot; or a comment, not &quot;%1&quot;</source>
        <extracomment>%1: the line&apos;s text</extracomment>
        <translation>ожидается &quot;ключ = значение&quot;, &quot;[имя турникета]&quot; или комментарий, а не &quot;%1&quot;</translation>
    </message>
    <message>
        <source>a turnstile&apos;s name must stand between &quot;[&quot; and &quot;]&quot; alone on its line: &quot;%1&quot;</source>
        <extracomment>%1: the line&apos;s text</extracomment>
        <translation>имя турникета пишется в скобках &quot;[&quot; и &quot;]&quot;, одно в строке: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>unknown key &quot;%1&quot; (before the first turnstile: name, template)</source>
        <extracomment>%1: the key</extracomment>
        <translation>неизвестный ключ &quot;%1&quot; (до первого турникета допустимы name, template)</translation>
    </message>
    <message>
        <source>unknown key &quot;%1&quot; in turnstile &quot;%2&quot; (port, baud, gate, template, note)</source>
        <extracomment>%1: the key, %2: the turnstile&apos;s name</extracomment>
        <translation>неизвестный ключ &quot;%1&quot; у турникета &quot;%2&quot; (допустимы port, baud, gate, template, note)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is given twice (first on line %2)</source>
        <extracomment>%1: the key, %2: the line where it was first given</extracomment>
        <translation>&quot;%1&quot; задан дважды (первый раз в строке %2)</translation>
    </message>
    <message>
        <source>the site has no name (&quot;name = ...&quot; before the first turnstile)</source>
        <translation>у объекта нет имени (&quot;name = ...&quot; до первого турникета)</translation>
    </message>
    <message>
        <source>a name must be 1 to %2 characters long: &quot;%1&quot;</source>
        <extracomment>%1: the name, %2: the longest a name may be</extracomment>
        <translation>имя должно быть длиной от 1 до %2 символов: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>there is already a turnstile &quot;%1&quot; (line %2)</source>
        <extracomment>%1: the turnstile&apos;s name, %2: the line where it was first used</extracomment>
        <translation>турникет &quot;%1&quot; уже есть (строка %2)</translation>
    </message>
    <message>
        <source>there is already a turnstile &quot;%1&quot;</source>
        <extracomment>%1: the turnstile&apos;s name</extracomment>
        <translation>турникет &quot;%1&quot; уже есть</translation>
    </message>
    <message>
        <source>the %1 holds a control character</source>
        <extracomment>%1: the key, e.g. &quot;note&quot;</extracomment>
        <translation>в значении %1 есть управляющий символ</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no value</source>
        <extracomment>%1: the key, e.g. &quot;template&quot;</extracomment>
        <translation>у &quot;%1&quot; нет значения</translation>
    </message>
    <message>
        <source>turnstile &quot;%1&quot; has no port (&quot;port = COM1&quot;, a device path, tcp://HOST:PORT or rfc2217://HOST:PORT)</source>
        <extracomment>%1: the turnstile&apos;s name</extracomment>
        <translation>у турникета &quot;%1&quot; не указан порт (&quot;port = COM1&quot;, путь к устройству, tcp://УЗЕЛ:ПОРТ или rfc2217://УЗЕЛ:ПОРТ)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a port name (COM1, a device path, tcp://HOST:PORT or rfc2217://HOST:PORT)</source>
        <extracomment>%1: the text given as a port</extracomment>
        <translation>&quot;%1&quot; не имя порта (COM1, путь к устройству, tcp://УЗЕЛ:ПОРТ или rfc2217://УЗЕЛ:ПОРТ)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a usable address: %2</source>
        <extracomment>%1: the address, %2: what is wrong with it</extracomment>
        <translation>&quot;%1&quot; не годится как адрес: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a line rate from 1 to %2</source>
        <extracomment>%1: the text given as the line rate, %2: the highest rate</extracomment>
        <translation>&quot;%1&quot; не скорость линии от 1 до %2</translation>
    </message>
    <message>
        <source>gate must be &quot;yes&quot; or &quot;no&quot;, not &quot;%1&quot;</source>
        <extracomment>%1: the text given</extracomment>
        <translation>gate может быть только &quot;yes&quot; или &quot;no&quot;, а не &quot;%1&quot;</translation>
    </message>
    <message>
        <source>turnstiles &quot;%2&quot; (line %4) and &quot;%1&quot; are on the same line (%3)</source>
        <extracomment>%1, %2: turnstile names, %3: the device or host:port they share, %4: a line</extracomment>
        <translation>турникеты &quot;%2&quot; (строка %4) и &quot;%1&quot; на одной линии (%3)</translation>
    </message>
    <message>
        <source>turnstiles &quot;%2&quot; and &quot;%1&quot; are on the same line (%3)</source>
        <extracomment>%1, %2: turnstile names, %3: the device or host:port they share</extracomment>
        <translation>турникеты &quot;%2&quot; и &quot;%1&quot; на одной линии (%3)</translation>
    </message>
    <message>
        <source>the template %1 does not read as a parameter set: %2</source>
        <extracomment>%1: the template&apos;s path, %2: why it does not read</extracomment>
        <translation>шаблон %1 не читается как набор параметров: %2</translation>
    </message>
    <message>
        <source>the template %1 lacks rows %2, which turnstile &quot;%3&quot; takes part in</source>
        <extracomment>%1: the template&apos;s path, %2: row numbers, %3: the turnstile&apos;s name</extracomment>
        <translation>в шаблоне %1 нет параметров %2, а турникет &quot;%3&quot; их использует</translation>
    </message>
    <message>
        <source>Site file &quot;%1&quot;, line %2: %3</source>
        <extracomment>%1: the site file, %2: the line number, %3: the fault</extracomment>
        <translation>Файл объекта &quot;%1&quot;, строка %2: %3</translation>
    </message>
    <message>
        <source>Site file &quot;%1&quot;, turnstile &quot;%2&quot;: %3</source>
        <extracomment>%1: the site file, %2: the turnstile&apos;s name, %3: the fault</extracomment>
        <translation>Файл объекта &quot;%1&quot;, турникет &quot;%2&quot;: %3</translation>
    </message>
    <message>
        <source>Site file &quot;%1&quot;: %2</source>
        <extracomment>%1: the site file, %2: the fault</extracomment>
        <translation>Файл объекта &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1 baud is not a standard rate</source>
        <extracomment>%1: a line rate typed in a site file or the site editor, e.g. 960</extracomment>
        <translation>%1 бод — нестандартная скорость</translation>
    </message>
    <message>
        <source>%1; the line is set to it all the same</source>
        <extracomment>after &quot;960 baud is not a standard rate&quot;</extracomment>
        <translation>%1; линия всё равно настраивается на неё</translation>
    </message>
</context>
<context>
    <name>SiteWindow</name>
    <message>
        <source>Turnstile</source>
        <translation>Турникет</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Линия</translation>
    </message>
    <message>
        <source>Last read</source>
        <translation>Последнее чтение</translation>
    </message>
    <message>
        <source>Against the template</source>
        <translation>Сравнение с шаблоном</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>&amp;Read All</source>
        <translation>&amp;Прочитать все</translation>
    </message>
    <message>
        <source>Read every turnstile&apos;s parameters, all lines at once</source>
        <translation>Прочитать параметры всех турникетов, по всем линиям сразу</translation>
    </message>
    <message>
        <source>&amp;Check</source>
        <translation>С&amp;верить</translation>
    </message>
    <message>
        <source>Read every turnstile that has a template and compare it with it</source>
        <translation>Прочитать каждый турникет, у которого есть шаблон, и сравнить с шаблоном</translation>
    </message>
    <message>
        <source>&amp;Apply Template...</source>
        <translation>&amp;Записать шаблон...</translation>
    </message>
    <message>
        <source>Read, review the differences, then write the ticked rows</source>
        <translation>Прочитать, просмотреть различия, затем записать отмеченные параметры</translation>
    </message>
    <message>
        <source>Save Re&amp;port...</source>
        <translation>&amp;Сохранить отчёт...</translation>
    </message>
    <message>
        <source>Save the visit report as PDF, HTML or CSV</source>
        <translation>Сохранить отчёт о выезде в PDF, HTML или CSV</translation>
    </message>
    <message>
        <source>&amp;Edit Site...</source>
        <translation>&amp;Изменить объект...</translation>
    </message>
    <message>
        <source>&amp;Use in Main Window</source>
        <translation>В &amp;главное окно</translation>
    </message>
    <message>
        <source>Make the chosen turnstile&apos;s line the main window&apos;s connection</source>
        <translation>Подключить главное окно к линии выбранного турникета</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Остановить</translation>
    </message>
    <message>
        <source>End the run once each line has finished its exchange</source>
        <translation>Остановить работу, когда каждая линия закончит текущий обмен</translation>
    </message>
    <message>
        <source>Nothing read yet.</source>
        <translation>Ещё ничего не прочитано.</translation>
    </message>
    <message>
        <source>site %1</source>
        <extracomment>the Site window&apos;s caption after &quot;Morvalin: &quot;; %1: the site&apos;s name</extracomment>
        <translation>объект %1</translation>
    </message>
    <message>
        <source>Site file: %1</source>
        <extracomment>%1: the site file&apos;s path</extracomment>
        <translation>Файл объекта: %1</translation>
    </message>
    <message>
        <source>No site template</source>
        <translation>Шаблона объекта нет</translation>
    </message>
    <message>
        <source>Template: %1</source>
        <translation>Шаблон: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n turnstile(s)</source>
        <translation>
            <numerusform>%n турникет</numerusform>
            <numerusform>%n турникета</numerusform>
            <numerusform>%n турникетов</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 8N1</source>
        <extracomment>the line settings of a site&apos;s turnstile: %1 its rate; always 8N1</extracomment>
        <translation>%1 8N1</translation>
    </message>
    <message>
        <source>not read yet</source>
        <translation>ещё не прочитан</translation>
    </message>
    <message>
        <source>waiting for its line…</source>
        <translation>ждёт своей линии…</translation>
    </message>
    <message>
        <source>opening the port…</source>
        <translation>открывается порт…</translation>
    </message>
    <message>
        <source>reading… %1 of %2</source>
        <extracomment>%1 rows read so far of %2</extracomment>
        <translation>чтение… %1 из %2</translation>
    </message>
    <message numerus="yes">
        <source>writing… %n row(s) written</source>
        <translation>
            <numerusform>запись… записан %n параметр</numerusform>
            <numerusform>запись… записано %n параметра</numerusform>
            <numerusform>запись… записано %n параметров</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>reading back… %n row(s)</source>
        <translation>
            <numerusform>проверочное чтение… %n параметр</numerusform>
            <numerusform>проверочное чтение… %n параметра</numerusform>
            <numerusform>проверочное чтение… %n параметров</numerusform>
        </translation>
    </message>
    <message>
        <source>saving to EEPROM…</source>
        <translation>сохранение в EEPROM…</translation>
    </message>
    <message>
        <source>working…</source>
        <translation>выполняется…</translation>
    </message>
    <message>
        <source>matches</source>
        <translation>совпадает</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) differ</source>
        <translation>
            <numerusform>отличается %n параметр</numerusform>
            <numerusform>отличаются %n параметра</numerusform>
            <numerusform>отличаются %n параметров</numerusform>
        </translation>
    </message>
    <message>
        <source>read; no template</source>
        <translation>прочитан; шаблона нет</translation>
    </message>
    <message>
        <source>port not open</source>
        <translation>порт не открыт</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>refused at row %1</source>
        <extracomment>%1: the row number, e.g. 05</extracomment>
        <translation>отказ на параметре %1</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>остановлен</translation>
    </message>
    <message>
        <source>applied</source>
        <translation>шаблон записан</translation>
    </message>
    <message>
        <source>applied and saved</source>
        <translation>шаблон записан и сохранён</translation>
    </message>
    <message>
        <source>write failed at row %1</source>
        <extracomment>%1: the row number, e.g. 05</extracomment>
        <translation>ошибка записи параметра %1</translation>
    </message>
    <message>
        <source>read back wrong at row %1; not saved</source>
        <extracomment>%1: the row number, e.g. 05</extracomment>
        <translation>параметр %1 прочитан не таким, как записан; не сохранено</translation>
    </message>
    <message>
        <source>%1: %2, template %3</source>
        <extracomment>a row that differs: %1 its number, %2 the value read, %3 the template&apos;s</extracomment>
        <translation>%1: %2, в шаблоне %3</translation>
    </message>
    <message>
        <source>Let go once its turnstile was done: the Site window holds no port between runs.</source>
        <translation>Порт освобождён, как только турникет закончил: между запусками окно объекта не держит порты.</translation>
    </message>
    <message>
        <source>Stopping: each line finishes the exchange it is in…</source>
        <translation>Остановка: каждая линия заканчивает текущий обмен…</translation>
    </message>
    <message numerus="yes">
        <source>Reading %n turnstile(s)…</source>
        <translation>
            <numerusform>Чтение %n турникета…</numerusform>
            <numerusform>Чтение %n турникетов…</numerusform>
            <numerusform>Чтение %n турникетов…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %n turnstile(s) to compare them with their templates…</source>
        <translation>
            <numerusform>Чтение %n турникета для сверки с шаблоном…</numerusform>
            <numerusform>Чтение %n турникетов для сверки с шаблонами…</numerusform>
            <numerusform>Чтение %n турникетов для сверки с шаблонами…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Writing to %n turnstile(s)…</source>
        <translation>
            <numerusform>Запись в %n турникет…</numerusform>
            <numerusform>Запись в %n турникета…</numerusform>
            <numerusform>Запись в %n турникетов…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n applied</source>
        <translation>
            <numerusform>%n записан</numerusform>
            <numerusform>%n записаны</numerusform>
            <numerusform>%n записаны</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n as expected</source>
        <translation>
            <numerusform>%n в норме</numerusform>
            <numerusform>%n в норме</numerusform>
            <numerusform>%n в норме</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n differ</source>
        <translation>
            <numerusform>%n отличается</numerusform>
            <numerusform>%n отличаются</numerusform>
            <numerusform>%n отличаются</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n с ошибкой</numerusform>
            <numerusform>%n с ошибкой</numerusform>
            <numerusform>%n с ошибкой</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n stopped</source>
        <translation>
            <numerusform>%n остановлен</numerusform>
            <numerusform>%n остановлены</numerusform>
            <numerusform>%n остановлены</numerusform>
        </translation>
    </message>
    <message>
        <source>Done at %1: %2.</source>
        <extracomment>%1: the time, %2: counts such as &quot;14 as expected, 2 differ&quot;</extracomment>
        <translation>Готово в %1: %2.</translation>
    </message>
    <message>
        <source>No turnstile that was read differs from its template: nothing to write.</source>
        <translation>Ни один прочитанный турникет не отличается от своего шаблона: записывать нечего.</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Ничего не записано.</translation>
    </message>
    <message>
        <source>Nothing was ticked: nothing written.</source>
        <translation>Ничего не отмечено: ничего не записано.</translation>
    </message>
    <message>
        <source>Closing once each line has finished its exchange…</source>
        <translation>Окно закроется, когда каждая линия закончит текущий обмен…</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <extracomment>%1: the site file&apos;s path</extracomment>
        <translation>Сохранено: %1.</translation>
    </message>
    <message>
        <source>The main window is in the middle of an exchange on its line. Try again once it has finished.</source>
        <translation>Главное окно сейчас ведёт обмен по своей линии. Повторите, когда обмен закончится.</translation>
    </message>
    <message>
        <source>A report is saved as .pdf, .html or .csv; &quot;%1&quot; is none of them.</source>
        <extracomment>%1: the file name chosen</extracomment>
        <translation>Отчёт сохраняется только в формате .pdf, .html или .csv, а у &quot;%1&quot; расширение другое.</translation>
    </message>
    <message>
        <source>The report was not saved to %1: %2</source>
        <extracomment>%1: the report&apos;s path, %2: why it could not be written</extracomment>
        <translation>Отчёт не сохранён в %1: %2</translation>
    </message>
    <message>
        <source>Report saved to %1.</source>
        <extracomment>%1: the report&apos;s path</extracomment>
        <translation>Отчёт сохранён: %1.</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>Сохранить отчёт</translation>
    </message>
    <message>
        <source>written and read back; not saved</source>
        <translation>записано и прочитано обратно; не сохранено</translation>
    </message>
    <message>
        <source>%1; unsaved</source>
        <extracomment>a turnstile&apos;s state, then that its RAM holds values never seen saved</extracomment>
        <translation>%1; не сохранено</translation>
    </message>
    <message>
        <source>written and read back; the save is not confirmed</source>
        <translation>записано и прочитано; сохранение не подтверждено</translation>
    </message>
    <message>
        <source>An apply from %1 did not finish; rows %2 may have been written, none saved.</source>
        <extracomment>%1: when the apply began (local time); %2: its rows, e.g. &quot;04, 09&quot;</extracomment>
        <translation>Применение от %1 не завершилось; строки %2 могли быть записаны, ничего не сохранено.</translation>
    </message>
    <message>
        <source>Values written from this computer are not saved to EEPROM.</source>
        <translation>Значения, записанные с этого компьютера, не сохранены в EEPROM.</translation>
    </message>
    <message>
        <source>Stopping the report…</source>
        <translation>Отчёт останавливается…</translation>
    </message>
    <message>
        <source>Making the report: %1 %…</source>
        <extracomment>%1: how much of the report is made, in per cent</extracomment>
        <translation>Отчёт готовится: %1 %…</translation>
    </message>
    <message>
        <source>Making the report…</source>
        <translation>Отчёт готовится…</translation>
    </message>
    <message>
        <source>The report was stopped; nothing was saved.</source>
        <translation>Отчёт остановлен; ничего не сохранено.</translation>
    </message>
    <message numerus="yes">
        <source>%n written</source>
        <translation>
            <numerusform>%n записан</numerusform>
            <numerusform>%n записаны</numerusform>
            <numerusform>%n записаны</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not read</source>
        <translation>
            <numerusform>%n не прочитан</numerusform>
            <numerusform>%n не прочитаны</numerusform>
            <numerusform>%n не прочитаны</numerusform>
        </translation>
    </message>
    <message>
        <source>applied and saved, EEPROM verified</source>
        <translation>шаблон записан и сохранён, EEPROM проверена</translation>
    </message>
    <message>
        <source>written and read back; the EEPROM did not take it: not saved, the RAM written again</source>
        <translation>записано и прочитано обратно; EEPROM не приняла: не сохранено, RAM записана снова</translation>
    </message>
    <message>
        <source>written, read back and saved; the EEPROM check did not go through</source>
        <translation>записано, прочитано обратно и сохранено; проверка EEPROM не прошла</translation>
    </message>
    <message>
        <source>the line hung up</source>
        <translation>обрыв линии</translation>
    </message>
    <message>
        <source>the line hung up at row %1</source>
        <extracomment>%1: the row number, e.g. 05</extracomment>
        <translation>обрыв линии на параметре %1</translation>
    </message>
    <message>
        <source>held by another window of this program</source>
        <translation>его держит другое окно этой программы</translation>
    </message>
    <message>
        <source>Not read, as the main window keeps its line: %1.</source>
        <extracomment>%1: the turnstiles&apos; names, e.g. &quot;Lane 4, Lane 5&quot;</extracomment>
        <translation>Пропущено, линию держит главное окно: %1.</translation>
    </message>
    <message>
        <source>The main window is using the line of %1 just now (a command, a message or its pass test cycle). Try again once it has finished.</source>
        <extracomment>%1: the turnstile&apos;s name</extracomment>
        <translation>Главное окно сейчас работает по линии турникета %1 (команда, сообщение или тестовый цикл). Повторите, когда оно закончит.</translation>
    </message>
    <message>
        <source>The main window is connected to %1, the line of %2. Let the Site window&apos;s runs use it? The main window is connected to it again after each run.</source>
        <extracomment>%1: the main window&apos;s port, %2: the turnstile&apos;s name</extracomment>
        <translation>Главное окно подключено к %1 — линии турникета %2. Дать окну объекта работать по этой линии? После каждого запуска главное окно подключится к ней снова.</translation>
    </message>
    <message>
        <source>%1 8N1 (not a standard rate)</source>
        <extracomment>the line settings of a site&apos;s turnstile whose rate is none of the standard ones (most likely a slip, 960 for 9600): %1 its rate</extracomment>
        <translation>%1 8N1 (нестандартная скорость)</translation>
    </message>
</context>
<context>
    <name>StoreTexts</name>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>%1 is the system&apos;s reason</extracomment>
        <translation>не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>cannot be read: not a regular file</source>
        <translation>не удаётся прочитать: это не обычный файл</translation>
    </message>
    <message>
        <source>is too large to be a settings file</source>
        <translation>слишком велик для файла настроек</translation>
    </message>
    <message>
        <source>the UTF-16 text has an odd number of bytes</source>
        <translation>в тексте UTF-16 нечётное число байтов</translation>
    </message>
    <message>
        <source>the UTF-16 text has an unpaired surrogate</source>
        <translation>в тексте UTF-16 есть непарный суррогат</translation>
    </message>
    <message>
        <source>the text is not valid UTF-8</source>
        <translation>текст не является допустимым UTF-8</translation>
    </message>
    <message>
        <source>the file does not start with &quot;REGEDIT4&quot;</source>
        <extracomment>REGEDIT4 is the header the file must begin with; it stays as it is</extracomment>
        <translation>файл не начинается с &quot;REGEDIT4&quot;</translation>
    </message>
    <message>
        <source>neither a key nor a value</source>
        <translation>ни ключ, ни значение</translation>
    </message>
    <message>
        <source>a key line has no closing &quot;]&quot;</source>
        <translation>в строке ключа нет закрывающей &quot;]&quot;</translation>
    </message>
    <message>
        <source>deleting a key is not supported here</source>
        <translation>удаление ключа здесь не поддерживается</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a key path</source>
        <extracomment>%1 is the key path as the file has it</extracomment>
        <translation>&quot;%1&quot; не является путём ключа</translation>
    </message>
    <message>
        <source>a value before any key</source>
        <translation>значение раньше любого ключа</translation>
    </message>
    <message>
        <source>&quot;=&quot; expected after the value name</source>
        <translation>после имени значения ожидается &quot;=&quot;</translation>
    </message>
    <message>
        <source>unknown escape in a quoted text</source>
        <translation>неизвестная экранирующая последовательность в тексте в кавычках</translation>
    </message>
    <message>
        <source>a quoted text has no closing quote</source>
        <translation>у текста в кавычках нет закрывающей кавычки</translation>
    </message>
    <message>
        <source>text after the closing quote</source>
        <translation>текст после закрывающей кавычки</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hex digits</source>
        <extracomment>dword is the file&apos;s word for a 32-bit number; it stays as it is</extracomment>
        <translation>для dword нужно от 1 до 8 шестнадцатеричных цифр</translation>
    </message>
    <message>
        <source>deleting a value is not supported here</source>
        <translation>удаление значения здесь не поддерживается</translation>
    </message>
    <message>
        <source>unknown kind of value data</source>
        <translation>неизвестный вид данных значения</translation>
    </message>
    <message>
        <source>hex(type) expected</source>
        <extracomment>hex(type) is written as the file has it</extracomment>
        <translation>ожидается hex(type)</translation>
    </message>
    <message>
        <source>&quot;:&quot; expected after hex</source>
        <translation>после hex ожидается &quot;:&quot;</translation>
    </message>
    <message>
        <source>the hex list breaks off after &quot;\&quot;</source>
        <translation>шестнадцатеричный список обрывается после &quot;\&quot;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a hex byte</source>
        <extracomment>%1 is the item of the list as the file has it</extracomment>
        <translation>&quot;%1&quot; не является шестнадцатеричным байтом</translation>
    </message>
    <message>
        <source>the text has an unpaired surrogate</source>
        <translation>в тексте есть непарный суррогат</translation>
    </message>
    <message>
        <source>Settings file &quot;%1&quot;, line %2: %3. The file was left untouched; renaming or removing it starts afresh with default settings.</source>
        <extracomment>%1 is the settings file, %2 the line, %3 what is wrong there</extracomment>
        <translation>Файл настроек &quot;%1&quot;, строка %2: %3. Файл оставлен без изменений; если переименовать или удалить его, программа начнёт заново с настройками по умолчанию.</translation>
    </message>
    <message>
        <source>Settings file &quot;%1&quot;: %2. The file was left untouched; renaming or removing it starts afresh with default settings.</source>
        <extracomment>%1 is the settings file, %2 what is wrong with it</extracomment>
        <translation>Файл настроек &quot;%1&quot;: %2. Файл оставлен без изменений; если переименовать или удалить его, программа начнёт заново с настройками по умолчанию.</translation>
    </message>
</context>
<context>
    <name>SystemTexts</name>
    <message>
        <source>Operation not permitted</source>
        <translation>Операция не позволена</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Нет такого файла или каталога</translation>
    </message>
    <message>
        <source>Interrupted system call</source>
        <translation>Системный вызов прерван</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>Нет такого устройства или адреса</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>Неверный дескриптор файла</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>Ресурс временно недоступен</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Не удаётся выделить память</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Доступ запрещён</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Устройство или ресурс занято</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Файл уже существует</translation>
    </message>
    <message>
        <source>Invalid cross-device link</source>
        <translation>Ссылка между разными устройствами</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>Нет такого устройства</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Это не каталог</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это каталог</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Недопустимый аргумент</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>Слишком много открытых файлов в системе</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Слишком много открытых файлов</translation>
    </message>
    <message>
        <source>Inappropriate ioctl for device</source>
        <translation>Неподходящая для устройства операция управления</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>Текстовый файл занят</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На устройстве не осталось места</translation>
    </message>
    <message>
        <source>Illegal seek</source>
        <translation>Недопустимое позиционирование</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>Too many links</source>
        <translation>Слишком много ссылок</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>Обрыв канала</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>No locks available</source>
        <translation>Нет доступных блокировок</translation>
    </message>
    <message>
        <source>Function not implemented</source>
        <translation>Функция не реализована</translation>
    </message>
    <message>
        <source>Directory not empty</source>
        <translation>Каталог не пуст</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Слишком много уровней символьных ссылок</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>Значение слишком велико для типа данных</translation>
    </message>
    <message>
        <source>Protocol error</source>
        <translation>Ошибка протокола</translation>
    </message>
    <message>
        <source>Socket operation on non-socket</source>
        <translation>Операция сокета над объектом, не являющимся сокетом</translation>
    </message>
    <message>
        <source>Operation not supported</source>
        <translation>Операция не поддерживается</translation>
    </message>
    <message>
        <source>Address family not supported by protocol</source>
        <translation>Семейство адресов не поддерживается протоколом</translation>
    </message>
    <message>
        <source>Address already in use</source>
        <translation>Адрес уже используется</translation>
    </message>
    <message>
        <source>Cannot assign requested address</source>
        <translation>Не удаётся назначить запрошенный адрес</translation>
    </message>
    <message>
        <source>Network is down</source>
        <translation>Сеть не работает</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>Сеть недоступна</translation>
    </message>
    <message>
        <source>Network dropped connection on reset</source>
        <translation>Сеть разорвала соединение при сбросе</translation>
    </message>
    <message>
        <source>Software caused connection abort</source>
        <translation>Программа вызвала прерывание соединения</translation>
    </message>
    <message>
        <source>Connection reset by peer</source>
        <translation>Соединение сброшено другой стороной</translation>
    </message>
    <message>
        <source>No buffer space available</source>
        <translation>Нет свободного места в буфере</translation>
    </message>
    <message>
        <source>Transport endpoint is not connected</source>
        <translation>Конечная точка передачи не подсоединена</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Время ожидания соединения истекло</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>В соединении отказано</translation>
    </message>
    <message>
        <source>Host is down</source>
        <translation>Узел не работает</translation>
    </message>
    <message>
        <source>No route to host</source>
        <translation>Нет маршрута до узла</translation>
    </message>
    <message>
        <source>Operation already in progress</source>
        <translation>Операция уже выполняется</translation>
    </message>
    <message>
        <source>Operation now in progress</source>
        <translation>Операция выполняется</translation>
    </message>
    <message>
        <source>Stale file handle</source>
        <translation>Устаревший дескриптор файла</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена дисковая квота</translation>
    </message>
    <message>
        <source>No medium found</source>
        <translation>Носитель не найден</translation>
    </message>
    <message>
        <source>Operation canceled</source>
        <translation>Операция отменена</translation>
    </message>
    <message>
        <source>system error %1</source>
        <extracomment>a system error the program has no words for; %1 is its name (EDOM) or number</extracomment>
        <translation>системная ошибка %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Line &amp;Trace...</source>
        <translation>&amp;Журнал обмена...</translation>
    </message>
    <message>
        <source>Live &amp;Angle...</source>
        <translation>&amp;Угол в реальном времени...</translation>
    </message>
    <message>
        <source>Open &amp;Site...</source>
        <translation>Открыть о&amp;бъект...</translation>
    </message>
    <message>
        <source>Open Site</source>
        <translation>Открыть объект</translation>
    </message>
    <message>
        <source>&amp;Pass Test...</source>
        <extracomment>Opens the pass test of the lane</extracomment>
        <translation>&amp;Тест проходов...</translation>
    </message>
</context>
<context>
    <name>TeachDialog</name>
    <message>
        <source>Teach-in</source>
        <extracomment>The teach-in dialog&apos;s title</extracomment>
        <translation>Обучение</translation>
    </message>
    <message>
        <source>&amp;Accept</source>
        <extracomment>Writes the taught value</extracomment>
        <translation>&amp;Принять</translation>
    </message>
    <message>
        <source>&amp;Write it all the same</source>
        <translation>&amp;Всё равно записать</translation>
    </message>
</context>
<context>
    <name>TeachIn</name>
    <message>
        <source>The line is busy; try again when the command is done.</source>
        <translation>Линия занята; повторите, когда команда закончится.</translation>
    </message>
    <message>
        <source>Taught: %1</source>
        <extracomment>%1 the row, its old and its new value</extracomment>
        <translation>Обучено: %1</translation>
    </message>
    <message>
        <source>Undone: %1</source>
        <extracomment>%1 the row, the taught value and the old one put back</extracomment>
        <translation>Отменено: %1</translation>
    </message>
</context>
<context>
    <name>TraceModel</name>
    <message>
        <source>Time, ms</source>
        <extracomment>Column: milliseconds since the trace began</extracomment>
        <translation>Время, мс</translation>
    </message>
    <message>
        <source>Dir</source>
        <extracomment>Column, narrow: TX (sent) or RX (received)</extracomment>
        <translation>Напр.</translation>
    </message>
    <message>
        <source>Hex</source>
        <extracomment>Column, narrow: the byte in hexadecimal</extracomment>
        <translation>Код</translation>
    </message>
    <message>
        <source>Char</source>
        <extracomment>Column, narrow: the byte as a character</extracomment>
        <translation>Симв.</translation>
    </message>
    <message>
        <source>Exchange</source>
        <extracomment>Column: the command and reply a byte completes, decoded</extracomment>
        <translation>Обмен</translation>
    </message>
</context>
<context>
    <name>TraceWindow</name>
    <message>
        <source>Line Trace</source>
        <translation>Журнал обмена</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Пауза</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>О&amp;чистить</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Сохранить &amp;как...</translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <extracomment>How many bytes and events the list holds</extracomment>
        <translation>
            <numerusform>%n запись</numerusform>
            <numerusform>%n записи</numerusform>
            <numerusform>%n записей</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older entries dropped (the last %1 are kept)</source>
        <extracomment>%n entries went to make room; %1 is how many the list keeps</extracomment>
        <translation>
            <numerusform>%n старая запись отброшена (хранятся последние %1)</numerusform>
            <numerusform>%n старые записи отброшены (хранятся последние %1)</numerusform>
            <numerusform>%n старых записей отброшено (хранятся последние %1)</numerusform>
        </translation>
    </message>
    <message>
        <source>paused</source>
        <extracomment>The trace is paused</extracomment>
        <translation>пауза</translation>
    </message>
    <message>
        <source>stopped</source>
        <extracomment>The trace is not taking bytes</extracomment>
        <translation>остановлен</translation>
    </message>
    <message>
        <source>Save Trace As</source>
        <translation>Сохранить журнал обмена как</translation>
    </message>
</context>
<context>
    <name>TraceWords</name>
    <message>
        <source>row %1</source>
        <extracomment>%1 is a row number, 00 to 18</extracomment>
        <translation>параметр %1</translation>
    </message>
    <message>
        <source>index %1</source>
        <extracomment>%1 is the controller&apos;s index of a value that is no row</extracomment>
        <translation>индекс %1</translation>
    </message>
    <message>
        <source>read %1</source>
        <extracomment>Reading a row from the controller; %1 is &quot;row 05&quot;</extracomment>
        <translation>чтение: %1</translation>
    </message>
    <message>
        <source>write %1</source>
        <extracomment>Writing a row into the controller; %1 is &quot;row 05&quot;</extracomment>
        <translation>запись: %1</translation>
    </message>
    <message>
        <source>angle</source>
        <extracomment>The command that asks for the bar&apos;s angle</extracomment>
        <translation>угол</translation>
    </message>
    <message>
        <source>readiness</source>
        <extracomment>The command that asks whether the controller is ready</extracomment>
        <translation>готовность</translation>
    </message>
    <message>
        <source>save to EEPROM</source>
        <extracomment>The command that copies RAM into EEPROM</extracomment>
        <translation>сохранение в EEPROM</translation>
    </message>
    <message>
        <source>load from EEPROM</source>
        <extracomment>The command that copies EEPROM into RAM</extracomment>
        <translation>загрузка из EEPROM</translation>
    </message>
    <message>
        <source>entry permission</source>
        <extracomment>The command that lets one person in</extracomment>
        <translation>разрешение на вход</translation>
    </message>
    <message>
        <source>exit permission</source>
        <extracomment>The command that lets one person out</extracomment>
        <translation>разрешение на выход</translation>
    </message>
    <message>
        <source>unknown permission</source>
        <extracomment>A permission command with another letter</extracomment>
        <translation>неизвестное разрешение</translation>
    </message>
    <message>
        <source>not a command</source>
        <extracomment>A byte that begins no command</extracomment>
        <translation>не команда</translation>
    </message>
    <message>
        <source>%1 = %2</source>
        <extracomment>%1 is the read or write, e.g. &quot;read row 05&quot;; %2 the value</extracomment>
        <translation>%1 = %2</translation>
    </message>
    <message>
        <source>angle %1</source>
        <extracomment>The angle received; %1 is its value</extracomment>
        <translation>угол %1</translation>
    </message>
    <message>
        <source>ready</source>
        <extracomment>The controller&apos;s answer to the readiness poll</extracomment>
        <translation>готов</translation>
    </message>
    <message>
        <source>not ready</source>
        <extracomment>The controller&apos;s answer to the readiness poll</extracomment>
        <translation>не готов</translation>
    </message>
    <message>
        <source>%1: wrong echo</source>
        <extracomment>%1 is the read or write, e.g. &quot;read row 05&quot;</extracomment>
        <translation>%1: неверное эхо</translation>
    </message>
    <message>
        <source>%1 refused, status %2</source>
        <extracomment>%1 is the read or write, e.g. &quot;read row 05&quot;; %2 the status byte</extracomment>
        <translation>%1: отказ, код %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is the command, %2 what became of its reply</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>no answer after %1 ms</source>
        <extracomment>%1 is how long the reply was waited for</extracomment>
        <translation>нет ответа за %1 мс</translation>
    </message>
    <message>
        <source>line failed</source>
        <extracomment>The port failed while a reply was awaited</extracomment>
        <translation>сбой линии</translation>
    </message>
    <message>
        <source>unexpected byte</source>
        <extracomment>A byte arrived when no reply was awaited</extracomment>
        <translation>неожиданный байт</translation>
    </message>
    <message>
        <source>stale byte discarded</source>
        <extracomment>A late byte thrown away before the next command</extracomment>
        <translation>отброшен запоздавший байт</translation>
    </message>
</context>
<context>
    <name>VisitReport</name>
    <message>
        <source>Not read</source>
        <translation>Не прочитан</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Нет ответа</translation>
    </message>
    <message>
        <source>Matches the template</source>
        <translation>Совпадает с шаблоном</translation>
    </message>
    <message>
        <source>Differs from the template</source>
        <translation>Отличается от шаблона</translation>
    </message>
    <message>
        <source>Read; no template to compare with</source>
        <translation>Прочитан; шаблона для сравнения нет</translation>
    </message>
    <message>
        <source>Template applied</source>
        <translation>Шаблон записан</translation>
    </message>
    <message>
        <source>Template applied and saved</source>
        <translation>Шаблон записан и сохранён в EEPROM</translation>
    </message>
    <message>
        <source>Write failed</source>
        <translation>Ошибка записи</translation>
    </message>
    <message>
        <source>Written values did not read back</source>
        <translation>Записанные значения не подтвердились при чтении</translation>
    </message>
    <message>
        <source>Template applied, not saved</source>
        <translation>Шаблон записан, в EEPROM не сохранён</translation>
    </message>
    <message>
        <source>%1 (rows %2)</source>
        <extracomment>%1: the outcome, %2: row numbers, e.g. &quot;04, 07&quot;</extracomment>
        <translation>%1 (параметры %2)</translation>
    </message>
    <message>
        <source>%1 (rows written: %2)</source>
        <extracomment>%1: the outcome, %2: row numbers, e.g. &quot;04, 07&quot;</extracomment>
        <translation>%1 (записаны параметры: %2)</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Technician</source>
        <translation>Техник</translation>
    </message>
    <message>
        <source>Template</source>
        <translation>Шаблон</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1: an outcome, %2: how many turnstiles ended so</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Итог</translation>
    </message>
    <message>
        <source>Turnstiles: %1.</source>
        <extracomment>%1: the number of turnstiles</extracomment>
        <translation>Турникетов: %1.</translation>
    </message>
    <message>
        <source>Turnstile</source>
        <translation>Турникет</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Результат</translation>
    </message>
    <message>
        <source>The site has no template.</source>
        <translation>У объекта нет шаблона.</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>%1: the turnstile&apos;s name, %2: its port</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Its own template: %1</source>
        <extracomment>%1: a parameter set file&apos;s name</extracomment>
        <translation>Свой шаблон: %1</translation>
    </message>
    <message>
        <source>No values were read.</source>
        <translation>Значения не прочитаны.</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Было</translation>
    </message>
    <message>
        <source>Written</source>
        <translation>Записано</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Стало</translation>
    </message>
    <message>
        <source>Visit report: %1</source>
        <extracomment>%1: the site&apos;s name</extracomment>
        <translation>Отчёт о выезде: %1</translation>
    </message>
    <message>
        <source>Turnstiles</source>
        <translation>Турникеты</translation>
    </message>
    <message>
        <source>Values that differ from the template are marked %1 on red; values this visit put right are on green.</source>
        <extracomment>%1: the mark before a value that differs from the template</extracomment>
        <translation>Значения, отличающиеся от шаблона, отмечены знаком %1 на красном фоне; значения, исправленные при этом выезде, — на зелёном.</translation>
    </message>
    <message>
        <source>Values that differ from the template are marked %1 on red.</source>
        <translation>Значения, отличающиеся от шаблона, отмечены знаком %1 на красном фоне.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <extracomment>%1: this page&apos;s number, %2: the number of pages</extracomment>
        <translation>Страница %1 из %2</translation>
    </message>
    <message>
        <source>a PDF needs the graphical part of Qt, which is not running</source>
        <translation>для PDF нужна графическая часть Qt, а она не запущена</translation>
    </message>
    <message>
        <source>the platform &quot;%1&quot; offers no fonts to set a PDF in (the &quot;offscreen&quot; platform does)</source>
        <extracomment>%1: the name of Qt&apos;s platform plugin, e.g. &quot;minimal&quot;</extracomment>
        <translation>платформа &quot;%1&quot; не даёт шрифтов для PDF (платформа &quot;offscreen&quot; даёт)</translation>
    </message>
    <message>
        <source>Port not opened</source>
        <translation>Порт не открыт</translation>
    </message>
    <message>
        <source>the PDF module was not loaded</source>
        <translation>модуль PDF не загружен</translation>
    </message>
    <message>
        <source>the PDF module could not be loaded: %1</source>
        <extracomment>%1: what the system&apos;s loader said</extracomment>
        <translation>модуль PDF не удалось загрузить: %1</translation>
    </message>
    <message>
        <source>Commissioning</source>
        <extracomment>The heading of a turnstile&apos;s teach-ins and pass tests</extracomment>
        <translation>Ввод в эксплуатацию</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Old</source>
        <extracomment>A taught row&apos;s value before the teach-in</extracomment>
        <translation>Было</translation>
    </message>
    <message>
        <source>New</source>
        <extracomment>A taught row&apos;s value after it</extracomment>
        <translation>Стало</translation>
    </message>
    <message>
        <source>%1 (undone)</source>
        <extracomment>%1 a row&apos;s caption whose teach-in was undone</extracomment>
        <translation>%1 (отменено)</translation>
    </message>
    <message>
        <source>Pass test at %1, a permission every %2 s</source>
        <extracomment>%1 when the pass test ran, %2 its period in seconds</extracomment>
        <translation>Тест проходов в %1, разрешение каждые %2 с</translation>
    </message>
    <message>
        <source>Rows 03 and 04 were put back.</source>
        <translation>Параметры 03 и 04 возвращены.</translation>
    </message>
    <message>
        <source>Stopped before its end.</source>
        <extracomment>The pass test was stopped before all its permissions went out</extracomment>
        <translation>Остановлен до конца.</translation>
    </message>
    <message>
        <source>#</source>
        <translation>№</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Направление</translation>
    </message>
    <message>
        <source>Left, ms</source>
        <translation>Покинул, мс</translation>
    </message>
    <message>
        <source>Back, ms</source>
        <translation>Вернулся, мс</translation>
    </message>
    <message>
        <source>Farthest</source>
        <translation>Крайний</translation>
    </message>
    <message>
        <source>Rest after</source>
        <translation>Покой после</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Вердикт</translation>
    </message>
    <message>
        <source>stopped before it was finished; nothing was written</source>
        <translation>остановлен, не будучи готов; ничего не записано</translation>
    </message>
    <message>
        <source>Template applied and saved, EEPROM verified</source>
        <translation>Шаблон записан и сохранён в EEPROM, EEPROM проверена</translation>
    </message>
    <message>
        <source>Template applied; the EEPROM did not take it, not saved</source>
        <translation>Шаблон записан; EEPROM его не приняла, не сохранён</translation>
    </message>
    <message>
        <source>Template applied, save not confirmed</source>
        <translation>Шаблон записан, сохранение в EEPROM не подтверждено</translation>
    </message>
    <message>
        <source>Note: %1</source>
        <extracomment>%1: the note the site file or the site editor keeps for a turnstile</extracomment>
        <translation>Примечание: %1</translation>
    </message>
</context>
<context>
    <name>VisitReportCsv</name>
    <message>
        <source>site</source>
        <translation>объект</translation>
    </message>
    <message>
        <source>turnstile</source>
        <translation>турникет</translation>
    </message>
    <message>
        <source>port</source>
        <translation>порт</translation>
    </message>
    <message>
        <source>row</source>
        <translation>строка</translation>
    </message>
    <message>
        <source>index</source>
        <translation>индекс</translation>
    </message>
    <message>
        <source>caption</source>
        <translation>параметр</translation>
    </message>
    <message>
        <source>template</source>
        <translation>шаблон</translation>
    </message>
    <message>
        <source>before</source>
        <translation>было</translation>
    </message>
    <message>
        <source>after</source>
        <translation>стало</translation>
    </message>
    <message>
        <source>written</source>
        <translation>записано</translation>
    </message>
    <message>
        <source>saved</source>
        <translation>сохранено</translation>
    </message>
    <message>
        <source>result</source>
        <translation>результат</translation>
    </message>
    <message>
        <source>note</source>
        <translation>примечание</translation>
    </message>
    <message>
        <source>yes</source>
        <extracomment>A CSV cell: the values were saved</extracomment>
        <translation>да</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>not-read</source>
        <extracomment>The CSV&apos;s codes of how a turnstile&apos;s part of the visit ended</extracomment>
        <translation>не прочитан</translation>
    </message>
    <message>
        <source>port-not-open</source>
        <translation>порт не открыт</translation>
    </message>
    <message>
        <source>no-answer</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>matches</source>
        <translation>совпадает</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>отличается</translation>
    </message>
    <message>
        <source>no-template</source>
        <translation>нет шаблона</translation>
    </message>
    <message>
        <source>applied</source>
        <translation>шаблон записан</translation>
    </message>
    <message>
        <source>applied-saved</source>
        <translation>шаблон записан и сохранён</translation>
    </message>
    <message>
        <source>write-failed</source>
        <translation>ошибка записи</translation>
    </message>
    <message>
        <source>verify-failed</source>
        <translation>записанное не подтвердилось</translation>
    </message>
    <message>
        <source>save-failed</source>
        <translation>не сохранён</translation>
    </message>
    <message>
        <source>teach-undone</source>
        <extracomment>A CSV code: a row&apos;s teach-in was undone</extracomment>
        <translation>обучение отменено</translation>
    </message>
    <message>
        <source>taught</source>
        <translation>обучен</translation>
    </message>
    <message>
        <source>pass-passed</source>
        <extracomment>The CSV&apos;s codes of one pass&apos;s verdict</extracomment>
        <translation>проход пройден</translation>
    </message>
    <message>
        <source>pass-not-measured</source>
        <translation>проход не измерен</translation>
    </message>
    <message>
        <source>pass-not-moved</source>
        <translation>брус не двигался</translation>
    </message>
    <message>
        <source>pass-not-back</source>
        <translation>брус не вернулся вовремя</translation>
    </message>
    <message>
        <source>pass-short-swing</source>
        <translation>брус повернулся недостаточно</translation>
    </message>
    <message>
        <source>pass-rest-moved</source>
        <translation>брус остановился под другим углом</translation>
    </message>
    <message>
        <source>pass-test-passed</source>
        <extracomment>A CSV code: the pass test passed</extracomment>
        <translation>тест проходов пройден</translation>
    </message>
    <message>
        <source>pass-test-failed</source>
        <translation>тест проходов не пройден</translation>
    </message>
    <message>
        <source>pass %1 %2: left %3 ms, back %4 ms, farthest %5, rest after %6</source>
        <extracomment>A CSV cell: %1 the pass&apos;s number, %2 &quot;entry&quot; or &quot;exit&quot;, then its figures</extracomment>
        <translation>проход %1, %2: покинул через %3 мс, вернулся через %4 мс, крайний угол %5, покой после %6</translation>
    </message>
    <message>
        <source>entry</source>
        <translation>вход</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>выход</translation>
    </message>
    <message>
        <source>pass test: period %1 s, entry %2/%3, exit %4/%5, restored %6</source>
        <extracomment>A CSV cell: %1 the period in seconds, %2/%3 entries passed of all, %4/%5 exits, %6 &quot;yes&quot; or &quot;no&quot;: rows 03 and 04 put back</extracomment>
        <translation>тест проходов: период %1 с, вход %2/%3, выход %4/%5, возвращены %6</translation>
    </message>
</context>
<context>
    <name>morvalin</name>
    <message>
        <source>no display to show the window on (DISPLAY is not set); start it in a desktop session, or see morvalin --help</source>
        <translation>окно негде показать (DISPLAY не задан); запустите программу в графическом сеансе или см. morvalin --help</translation>
    </message>
    <message>
        <source>cannot show the window on display %1</source>
        <translation>не удаётся показать окно на дисплее %1</translation>
    </message>
    <message>
        <source>Service tool for the controller of a motorised turnstile on an RS-232 line.</source>
        <translation>Сервисная программа для контроллера турникета с электроприводом на линии RS-232.</translation>
    </message>
    <message>
        <source>The language of the program&apos;s own words: ru or en (default: the locale&apos;s).</source>
        <translation>Язык программы: ru или en (по умолчанию: по локали).</translation>
    </message>
    <message>
        <source>A parameter set file (.mvp), offered for review once the window is up, or a site file (.mvsite), opened in its window.</source>
        <translation>Файл набора параметров (.mvp): после открытия окна предлагается сравнить его с окном; или файл объекта (.mvsite): открывается в своём окне.</translation>
    </message>
    <message>
        <source>one file at most; %1 is one too many</source>
        <extracomment>%1 is the first argument too many.</extracomment>
        <translation>не больше одного файла; %1 лишний</translation>
    </message>
    <message>
        <source>%1: no such file or option (see morvalin --help)</source>
        <extracomment>%1 is the argument as given; it is refused before any window opens.</extracomment>
        <translation>%1: нет такого файла или ключа (см. morvalin --help)</translation>
    </message>
    <message>
        <source>%1: not a readable file</source>
        <translation>%1: файл не читается</translation>
    </message>
    <message>
        <source>file</source>
        <extracomment>The name of the program&apos;s one argument in its --help</extracomment>
        <translation>файл</translation>
    </message>
</context>
<context>
    <name>morvalin-cli</name>
    <message>
        <source>%1: values outside their rows&apos; ranges; nothing was sent. To write them all the same, add --force:</source>
        <extracomment>%1 is the parameter set file; the rows follow, one a line.</extracomment>
        <translation>%1: значения вне диапазонов параметров; ничего не передано. Чтобы всё же записать их, добавьте --force:</translation>
    </message>
</context>
<context>
    <name>morvalin_sim</name>
    <message>
        <source>usage: morvalin-sim [options]
  --tcp HOST:PORT    serve a TCP port (HOST numeric, e.g. 127.0.0.1; PORT 0: any
                     free one) instead of a pseudo-terminal: a program connects
                     to tcp://HOST:PORT; the only line on Windows
  --link-com1        point the port name COM1 at the simulator
  --link COMn        point the port name COMn at the simulator
  --link-file PATH   make PATH a link to the simulator&apos;s line (a Wine prefix&apos;s
                     dosdevices/comN), leading nowhere once the simulator ends
  --stop-file PATH   end (hang up) once PATH exists, for a caller that cannot
                     send a signal (a Windows program under Wine)
  --ready-file PATH  write the line&apos;s path to PATH once it is linked, for a
                     caller that cannot read this program&apos;s output; removed
                     again as the simulator ends
  --pace             send at the line rate of --baud (default 9600)
  --baud N           line rate for pacing; implies --pace
  --log              log every received command to stderr
  --angle N          hold the bar still at angle N (0..255)
  --lang ru|en       the language of this program&apos;s words (default: the locale&apos;s)
the moving bar (without --angle, at rest at parameter 00&apos;s angle):
  --passages SECONDS someone passes SECONDS (1..250) after each entry or exit
                     permission, unless it lapses first (parameter 11)
  --walk             someone passes every 4 s by themselves, entry and exit in turn
  --stuck            the bar never moves, held at parameter 00&apos;s angle
with the pass test&apos;s values in parameters 03 and 04 (03 above 04) every permission
drives the bar through a passage and back by itself
misbehaviour, for every command:
  --silent           answer nothing
  --late MS          wait MS milliseconds before the first reply byte
  --trickle MS       wait MS milliseconds before every further reply byte
  --wrong-echo       answer &quot;R&quot; with &quot;S&quot; and the reverse, others with &quot;?&quot;
  --status N         refuse reads and writes with status byte N (1..255)
  --noise            send junk bytes before every reply
  --reply-bytes N    send only the first N bytes of every reply
  --hang-up-after N  answer N commands, then hang up at the next one
  --hang-up-on-save  hang up on receiving &quot;M&quot;, before saving
  --eeprom-refuses   &quot;M&quot; leaves the EEPROM as it was
misbehaviour of the readiness poll &quot;B&quot; alone:
  --late-ready MS    wait MS milliseconds before answering &quot;B&quot;
  --help, --version
</source>
        <extracomment>The option names (--tcp, --link, ...) and &quot;B&quot;, &quot;M&quot;, &quot;R&quot;, &quot;S&quot;, &quot;?&quot; stay as they are; the placeholders (HOST, PORT, PATH, MS, SECONDS) may be translated, with the descriptions kept in one column</extracomment>
        <translation>вызов: morvalin-sim [ключи]
  --tcp УЗЕЛ:ПОРТ    обслуживать TCP-порт (УЗЕЛ числом, например 127.0.0.1;
                     ПОРТ 0 — любой свободный) вместо псевдотерминала: программа
                     подключается к tcp://УЗЕЛ:ПОРТ; в Windows — единственная
                     линия
  --link-com1        направить имя порта COM1 на симулятор
  --link COMn        направить имя порта COMn на симулятор
  --link-file ПУТЬ   сделать ПУТЬ ссылкой на линию симулятора (…/dosdevices/comN
                     в префиксе Wine), ведущей в никуда после конца симулятора
  --stop-file ПУТЬ   завершиться (оборвав линию), как только появится ПУТЬ, —
                     для того, кто не может послать сигнал (программы Windows
                     под Wine)
  --ready-file ПУТЬ  записать путь линии в ПУТЬ, как только ссылка поставлена, —
                     для того, кто не может читать вывод этой программы; файл
                     удаляется, когда симулятор завершается
  --pace             передавать со скоростью линии из --baud (по умолчанию 9600)
  --baud N           скорость линии для темпа передачи; включает --pace
  --log              писать каждую принятую команду в поток ошибок
  --angle N          держать брус неподвижно под углом N (0..255)
  --lang ru|en       язык слов этой программы (по умолчанию — язык локали)
движущийся брус (без --angle; в покое стоит под углом параметра 00):
  --passages СЕКУНДЫ через СЕКУНДЫ (1..250) после каждого разрешения на вход или
                     на выход кто-то проходит, если разрешение не истекло раньше
                     (параметр 11)
  --walk             каждые 4 с кто-то проходит сам, по очереди на вход
                     и на выход
  --stuck            брус не движется, стоит под углом параметра 00
со значениями теста проходов в параметрах 03 и 04 (03 больше 04) каждое
разрешение само проводит брус через проход и обратно
неисправности, на каждой команде:
  --silent           ничего не отвечать
  --late МС          ждать МС миллисекунд перед первым байтом ответа
  --trickle МС       ждать МС миллисекунд перед каждым следующим байтом ответа
  --wrong-echo       отвечать на &quot;R&quot; эхом &quot;S&quot; и наоборот, на остальные — &quot;?&quot;
  --status N         отказывать в чтении и записи с байтом состояния N (1..255)
  --noise            посылать мусорные байты перед каждым ответом
  --reply-bytes N    посылать только первые N байт каждого ответа
  --hang-up-after N  ответить на N команд, а на следующей оборвать линию
  --hang-up-on-save  оборвать линию, получив &quot;M&quot;, не сохранив
  --eeprom-refuses   &quot;M&quot; оставляет EEPROM как было
неисправность одного опроса готовности &quot;B&quot;:
  --late-ready МС    ждать МС миллисекунд, прежде чем ответить на &quot;B&quot;
  --help, --version
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <extracomment>%1 is an option, e.g. --baud</extracomment>
        <translation>%1: нужно значение</translation>
    </message>
    <message>
        <source>%1: %2 is not a number from %3 to %4</source>
        <extracomment>%1 is an option, %2 what followed it, %3 and %4 the limits</extracomment>
        <translation>%1: %2 — не число от %3 до %4</translation>
    </message>
    <message>
        <source>--tcp needs HOST:PORT, e.g. 127.0.0.1:4001</source>
        <translation>--tcp: нужно УЗЕЛ:ПОРТ, например 127.0.0.1:4001</translation>
    </message>
    <message>
        <source>--link needs a port name COM1, COM2, ...</source>
        <translation>--link: нужно имя порта COM1, COM2, ...</translation>
    </message>
    <message>
        <source>%1 needs an absolute path</source>
        <extracomment>%1 is an option, e.g. --link-file</extracomment>
        <translation>%1: нужен абсолютный путь</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <extracomment>%1 is what the user typed</extracomment>
        <translation>неизвестный ключ %1</translation>
    </message>
    <message>
        <source>--stuck holds the bar at parameter 00&apos;s angle; it cannot go with --angle, --passages or --walk</source>
        <translation>--stuck держит брус под углом параметра 00; он несовместим с --angle, --passages и --walk</translation>
    </message>
    <message>
        <source>on Windows the simulator serves a TCP port only (--tcp 127.0.0.1:PORT), and links no port name</source>
        <translation>в Windows симулятор обслуживает только TCP-порт (--tcp 127.0.0.1:ПОРТ) и не связывает имён портов</translation>
    </message>
    <message>
        <source>--angle holds the bar still; it cannot go with --passages or --walk</source>
        <translation>--angle держит брус неподвижно; он несовместим с --passages и --walk</translation>
    </message>
    <message>
        <source>cannot make the ports folder %1: %2</source>
        <extracomment>%1 is a folder path, %2 the system&apos;s reason</extracomment>
        <translation>не удаётся создать папку портов %1: %2</translation>
    </message>
    <message>
        <source>%1 exists and is not a link; left alone</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>%1 существует и не является ссылкой; оставлен как есть</translation>
    </message>
    <message>
        <source>cannot link %1: %2</source>
        <extracomment>%1 is a file path, %2 the system&apos;s reason</extracomment>
        <translation>не удаётся поставить ссылку %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>не удаётся записать %1</translation>
    </message>
    <message>
        <source>cannot start: %1</source>
        <extracomment>%1 is the system&apos;s own words, e.g. &quot;bind/listen: Address already in use&quot;</extracomment>
        <translation>не удаётся запуститься: %1</translation>
    </message>
</context>
</TS>
