# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team
"""What the modules make of morvalin-cli's documents and exit statuses."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import stat
import tempfile
import unittest

from ansible_collections.morvalin.turnstile.plugins.module_utils.morvalin_cli import (
    CliOutputError,
    assignments,
    check_applied,
    classify,
    diff_of,
    failure_message,
    parse_documents,
    port_argv,
    site_argv,
    site_with_template,
    worse_status,
    write_private_file,
)


def doc(**fields):
    """One line of output, the documented members first."""
    base = {'port': 'COM1', 'device': '/dev/pts/3', 'ok': True}
    base.update(fields)
    return json.dumps(base, ensure_ascii=False)


def diff(row, value, template):
    return {'row': row, 'index': row if row < 16 else row + 2, 'value': value, 'template': template}


class ParseDocumentsTest(unittest.TestCase):

    def test_todays_read_document_and_a_failing_one(self):
        out = ('{"port":"COM1","device":"/dev/pts/3","ok":true,"rows":[{"row":0,"index":0,"value":116},'
               '{"row":1,"index":1,"value":0}]}\n'
               '{"port":"COM2","device":null,"ok":false,"rows":[],"error":"Порт COM2 не открыт: нет такого порта"}\n')
        documents, stray = parse_documents(out)
        self.assertEqual(stray, [])
        turnstiles = classify(documents, 3, applying=False)
        self.assertEqual([t.name for t in turnstiles], ['COM1', 'COM2'])
        self.assertEqual(turnstiles[0].rows, {0: 116, 1: 0})
        self.assertIsNone(turnstiles[0].failure)
        self.assertEqual(turnstiles[1].failure, 'Порт COM2 не открыт: нет такого порта')
        self.assertIsNone(turnstiles[1].device)

    def test_site_fields(self):
        line = doc(turnstile='Lane 2 exit', port='COM3', ok=True,
                   rows=[{'row': 4, 'index': 4, 'value': 10}],
                   differences=[diff(4, 12, 10)], written=[4], verified=True, saved=True)
        t = classify(parse_documents(line)[0], 0, applying=True)[0]
        self.assertEqual((t.name, t.port, t.written, t.verified, t.saved), ('Lane 2 exit', 'COM3', [4], True, True))
        self.assertEqual(t.differences, [diff(4, 12, 10)])
        self.assertEqual(t.label(), 'Lane 2 exit (COM3)')
        self.assertEqual(t.as_dict()['values'], {'04': 10})

    def test_todays_verify_differences_take_the_template_value_from_the_rows(self):
        line = doc(ok=False, rows=[{'row': 3, 'index': 3, 'value': 117, 'expected': 117, 'differs': False},
                                   {'row': 4, 'index': 4, 'value': 120, 'expected': 123, 'differs': True}],
                   differences=[4], error='Отличаются параметры: 04')
        t = classify(parse_documents(line)[0], 4, applying=False)[0]
        self.assertEqual(t.differences, [diff(4, 120, 123)])
        self.assertIsNone(t.failure)

    def test_blank_and_stray_lines_are_set_aside(self):
        out = '\nwarning: something else wrote here\n' + doc() + '\n  \n'
        documents, stray = parse_documents(out)
        self.assertEqual(len(documents), 1)
        self.assertEqual(stray, ['warning: something else wrote here'])

    def test_json_that_is_no_document_is_refused(self):
        bad = [
            '[1, 2]',
            '"COM1"',
            '{"device":"/dev/pts/3","ok":true}',
            '{"port":"COM1","ok":"yes"}',
            '{"port":"COM1","ok":true,"rows":[{"row":"00","value":1}]}',
            '{"port":"COM1","ok":true,"rows":[{"row":0,"value":true}]}',
            '{"port":"COM1","ok":true,"rows":{"0":1}}',
            '{"port":"COM1","ok":false,"differences":[{"row":4,"value":12}]}',
            '{"port":"COM1","ok":true,"written":["04"]}',
            '{"port":"COM1","ok":true,"saved":"no"}',
            '{"port":"COM1","ok":true,"verified":0}',
            '{"port":"COM1","ok":false,"error":["no"]}',
            '{"port":"COM1","ok":true,"turnstile":7}',
        ]
        for line in bad:
            with self.subTest(line=line):
                with self.assertRaises(CliOutputError) as caught:
                    parse_documents(doc() + '\n' + line + '\n')
                self.assertIn('line 2', str(caught.exception))

    def test_two_documents_for_one_turnstile_are_refused(self):
        out = doc(turnstile='Lane 1') + '\n' + doc(turnstile='Lane 1', port='COM2') + '\n'
        with self.assertRaises(CliOutputError):
            classify(parse_documents(out)[0], 0, applying=False)

    def test_verify_difference_without_expected_value_is_refused(self):
        with self.assertRaises(CliOutputError):
            classify(parse_documents(doc(ok=False, rows=[{'row': 4, 'index': 4, 'value': 1}], differences=[4]))[0],
                     4, applying=False)


class ClassifyTest(unittest.TestCase):
    """Which turnstiles failed, from the documents and the exit status."""

    def run_site(self, rc, applying, *lines):
        return classify(parse_documents('\n'.join(lines))[0], rc, applying)

    def test_check_differences_are_no_failure_but_silence_is(self):
        ts = self.run_site(
            1, False,
            doc(turnstile='Lane 1', ok=True, differences=[]),
            doc(turnstile='Lane 2', port='COM2', ok=False, differences=[diff(4, 12, 10)], error='rows differ'),
            doc(turnstile='Lane 3', port='COM3', ok=False, rows=[], error='Нет ответа от турникета!'))
        self.assertEqual([t.failure for t in ts], [None, None, 'Нет ответа от турникета!'])
        self.assertEqual(failure_message(ts, 'check'),
                         "1 of 3 turnstile(s) failed to check: Lane 3 (COM3): Нет ответа от турникета!")

    def test_a_real_apply_fails_every_turnstile_that_is_not_ok(self):
        ts = self.run_site(
            4, True,
            doc(turnstile='Lane 1', ok=True, differences=[diff(4, 12, 10)], written=[4], verified=True, saved=True),
            doc(turnstile='Lane 2', port='COM2', ok=False, differences=[diff(4, 12, 10)], written=[4],
                verified=False, saved=False, error='read back 11'))
        self.assertEqual([t.failure for t in ts], [None, 'read back 11'])

    def test_a_documents_own_status_decides(self):
        ts = self.run_site(
            1, False,
            doc(turnstile='A', ok=False, status=4, differences=[diff(1, 2, 3)]),
            doc(turnstile='B', port='COM2', ok=False, status=1, differences=[diff(1, 2, 3)]))
        self.assertEqual([t.failure for t in ts], [None, 'a controller did not answer or refused'])

    def test_exit_status_of_a_failure_with_no_turnstile_to_blame_fails_them_all(self):
        # Differences on every not-ok document, yet the run says a port failed:
        # a failure must not pass for drift.
        ts = self.run_site(3, False,
                           doc(turnstile='A', ok=True),
                           doc(turnstile='B', port='COM2', ok=False, differences=[diff(1, 2, 3)]))
        self.assertIsNone(ts[0].failure)
        self.assertEqual(ts[1].failure, 'a port could not be opened')

    def test_done_and_differences_statuses_blame_no_one_with_differences(self):
        for rc in (0, 4):
            with self.subTest(rc=rc):
                ts = self.run_site(rc, False, doc(turnstile='A', ok=False, differences=[diff(1, 2, 3)]))
                self.assertIsNone(ts[0].failure)

    def test_after_apply_unverified_or_unsaved_writes_fail(self):
        cases = [
            # (fields, save, failure)
            (dict(written=[4], verified=True, saved=True), True, None),
            (dict(written=[4], verified=True, saved=False), False, None),
            (dict(written=[4], verified=True, saved=False), True, 'written and verified but not saved to EEPROM'),
            (dict(written=[4], verified=False, saved=False), True, 'rows read back other than written'),
            (dict(written=[], verified=None, saved=False), True, None),
        ]
        for fields, save, failure in cases:
            with self.subTest(fields=fields, save=save):
                ts = self.run_site(0, True, doc(turnstile='A', ok=True, differences=[diff(4, 12, 10)], **fields))
                check_applied(ts, save)
                self.assertEqual(ts[0].failure, failure)

    def test_one_failing_among_many_names_only_that_one(self):
        lines = [doc(turnstile='Lane {0}'.format(n), port='COM{0}'.format(n), ok=True, differences=[],
                     written=[], verified=None, saved=False) for n in range(1, 9)]
        lines[6] = doc(turnstile='Lane 7', port='COM7', ok=False, rows=[], error='Нет ответа от турникета!')
        ts = self.run_site(1, True, *lines)
        self.assertEqual([t.name for t in ts if t.failure], ['Lane 7'])
        self.assertIn('Lane 7 (COM7): Нет ответа от турникета!', failure_message(ts, 'apply'))


class StatusTest(unittest.TestCase):

    def test_worst_status_order(self):
        table = [((0, 4), 4), ((4, 1), 1), ((1, 3), 3), ((3, 2), 2), ((2, 0), 2), ((0, 0), 0), ((4, 3), 3)]
        for pair, worst in table:
            with self.subTest(pair=pair):
                self.assertEqual(worse_status(*pair), worst)
                self.assertEqual(worse_status(*reversed(pair)), worst)


class ArgvTest(unittest.TestCase):
    """Every value is one argument of its own: nothing a name holds can run."""

    def test_site_argv(self):
        self.assertEqual(site_argv('/usr/bin/morvalin-cli', '/srv/a b;rm -rf ~.mvsite', ['Lane $(id)', '--port'],
                                   ['apply', '--save']),
                         ['/usr/bin/morvalin-cli', '--json', '--site', '/srv/a b;rm -rf ~.mvsite',
                          '--only', 'Lane $(id)', '--only', '--port', 'apply', '--save'])

    def test_port_argv(self):
        self.assertEqual(port_argv('cli', ['COM1', 'tcp://h:4001'], 19200, True, ['verify', '/t.mvp']),
                         ['cli', '--json', '--port', 'COM1', '--port', 'tcp://h:4001', '--baud', '19200', '--gate',
                          'verify', '/t.mvp'])
        self.assertEqual(port_argv('cli', ['COM1'], None, None, ['read']), ['cli', '--json', '--port', 'COM1', 'read'])

    def test_assignments_in_row_order(self):
        self.assertEqual(assignments([diff(17, 1, 130), diff(4, 12, 10), diff(0, 0, 116)]),
                         ['00=116', '04=10', '17=130'])


class DiffTest(unittest.TestCase):

    def test_before_and_after_hold_the_differing_rows(self):
        t = classify(parse_documents(doc(turnstile='Lane 2 exit', port='COM3', ok=False,
                                         differences=[diff(4, 12, 10), diff(9, 30, 40)]))[0], 4, False)[0]
        self.assertEqual(diff_of(t), {'before_header': 'Lane 2 exit (COM3): now',
                                      'after_header': 'Lane 2 exit (COM3): template',
                                      'before': '04=12\n09=30\n', 'after': '04=10\n09=40\n'})


SITE = (
    'MORVALIN-SITE 1\n'
    '# template = commented.mvp\n'
    'name = Stadium North\n'
    'template = north-standard.mvp\n'
    '\n'
    '[Lane 1 entry]\n'
    'port = COM1\n'
    '\n'
    '[Lane 2 exit]\n'
    'port = rfc2217://gate-2.site:4001\n'
    '  template  =  own.mvp\n'
    'note = template = not a key here\n'
)


class SiteFileTest(unittest.TestCase):

    def test_template_put_in_once_for_every_turnstile(self):
        self.assertEqual(site_with_template(SITE, '/srv/new standard.mvp'), (
            'MORVALIN-SITE 1\n'
            'template = /srv/new standard.mvp\n'
            '# template = commented.mvp\n'
            'name = Stadium North\n'
            '\n'
            '[Lane 1 entry]\n'
            'port = COM1\n'
            '\n'
            '[Lane 2 exit]\n'
            'port = rfc2217://gate-2.site:4001\n'
            'note = template = not a key here\n'))

    def test_template_keeps_crlf_lines(self):
        crlf = SITE.replace('\n', '\r\n')
        self.assertTrue(site_with_template(crlf, '/t.mvp').startswith('MORVALIN-SITE 1\r\ntemplate = /t.mvp\r\n'))

    def test_a_path_that_would_add_a_line_is_refused(self):
        for bad in ('/t.mvp\n[Evil]\nport = /dev/ttyS0', '/t.mvp\r', ' /t.mvp', '/t.mvp '):
            with self.subTest(path=bad):
                with self.assertRaises(ValueError):
                    site_with_template(SITE, bad)

    def test_lines_end_where_the_tool_ends_them(self):
        # U+2028 and a form feed inside a name are the name's, as the tool reads it.
        text = 'MORVALIN-SITE 1\nname = S\ntemplate = old.mvp\n[Lane\u20281]\nport = COM1\nnote = a\x0cb\n'
        self.assertEqual(site_with_template(text, '/t.mvp'),
                         'MORVALIN-SITE 1\ntemplate = /t.mvp\nname = S\n[Lane\u20281]\nport = COM1\nnote = a\x0cb\n')
        doc = json.dumps({'turnstile': 'Lane\u20281', 'port': 'COM1', 'ok': True}, ensure_ascii=False)
        documents, stray = parse_documents(doc + '\n')
        self.assertEqual([d['turnstile'] for d in documents], ['Lane\u20281'])
        self.assertEqual(stray, [])

    def test_private_copy(self):
        folder = tempfile.mkdtemp()
        try:
            path = write_private_file(folder, 'north.mvsite', SITE)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            with open(path, encoding='utf-8') as f:
                self.assertEqual(f.read(), SITE)
            with self.assertRaises(OSError):
                write_private_file(folder, 'north.mvsite', SITE)
        finally:
            for name in os.listdir(folder):
                os.unlink(os.path.join(folder, name))
            os.rmdir(folder)


if __name__ == '__main__':
    unittest.main()
