#!/usr/bin/perl
# Writes three workbooks whose summary information holds a title, an author and a creation time,
# with their strings in code pages 1252, 65001 and 10000:
#   write_excel_properties.pl OUTDIR    writes latin1.xls, utf8.xls and macroman.xls
# The creation times are local times of the TZ in the environment.
use strict;
use warnings;
use Encode ();
use Spreadsheet::WriteExcel;

my $dir = shift or die "usage: $0 OUTDIR\n";

# WriteExcel packs strings in code pages 1252 and 65001 only; Mac Roman (10000) is packed here the
# same way, for the workbooks that ask for it.
our $mac_roman = 0;
{
    no warnings 'redefine';
    my $pack_string = \&Spreadsheet::WriteExcel::Properties::_pack_VT_LPSTR;
    *Spreadsheet::WriteExcel::Properties::_pack_VT_LPSTR = sub {
        my ($string, $codepage) = @_;
        return $pack_string->(@_) unless $codepage == 10000;
        my $bytes = Encode::encode('MacRoman', $string . "\0");
        my $data  = pack('VV', 0x1E, length $bytes) . $bytes;
        $data .= "\0" x ((4 - length($bytes) % 4) % 4);
        return $data;
    };
    my $codepage_of = \&Spreadsheet::WriteExcel::Workbook::_get_property_set_codepage;
    *Spreadsheet::WriteExcel::Workbook::_get_property_set_codepage = sub {
        return $mac_roman ? 10000 : $codepage_of->(@_);
    };
}

sub workbook {
    my ($name, %properties) = @_;
    my $workbook  = Spreadsheet::WriteExcel->new("$dir/$name") or die "cannot write $dir/$name\n";
    my $worksheet = $workbook->add_worksheet();
    $worksheet->write(0, 0, 'Leq');
    $worksheet->write(0, 1, 85.5);
    $workbook->set_properties(%properties);
    $workbook->close() or die "cannot close $dir/$name\n";
}

# Strings below U+0100 without the UTF-8 flag: code page 1252.
workbook('latin1.xls',
         title   => "Relev\xe9 de bruit",
         author  => "J\xfcrgen M\xfcller",
         created => [8, 7, 6, 5, 3, 103]);    # 2003-04-05 06:07:08

workbook('utf8.xls',
         title   => "Livello sonoro \x{2013} 85 dB(A) \x{2264} \x{3a9}",
         author  => "Zo\x{eb} \x{c7}elik \x{65e5}\x{672c}",
         created => [0, 30, 12, 1, 6, 124]);  # 2024-07-01 12:30:00

$mac_roman = 1;
workbook('macroman.xls',
         title   => "Caf\x{e9} \x{dc}berpr\x{fc}fung \x{2020}",
         author  => "\x{c6}r\x{f8} \x{c5}ngstr\x{f6}m",
         created => [59, 59, 23, 31, 11, 99]); # 1999-12-31 23:59:59
