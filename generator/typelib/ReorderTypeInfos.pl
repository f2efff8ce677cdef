#!/usr/bin/perl
# Usage: perl ReorderTypeInfos.pl IN.tlb OUT.tlb NAME...
#
# Copies an MSFT type library as widl writes it with its type infos in the
# order NAME... (every type info named once). widl numbers a type info where it
# is first used, so an enumeration that an interface's members use lands
# between the interface and the co-class that follows it; no IDL layout and no
# widl option changes that.
#
# Each type info is a fixed record of 0x64 bytes in the type-info segment, and
# every reference to one is its record's offset there (index x 0x64). The
# records are moved and each such reference rewritten: the index in the
# record's type kind, the GUID entry of the type info, the owner of every name,
# user-defined type descriptions, the implemented-interface records of a
# co-class and the internal parent of an interface. Member data, strings and
# hash tables refer to no type info and stay as they are. Anything this layout
# does not foresee stops the build.
use strict;
use warnings;

my ($input, $output, @order) = @ARGV;
die "usage: perl ReorderTypeInfos.pl IN.tlb OUT.tlb NAME...\n" unless defined $output && @order;

open(my $in, '<:raw', $input) or die "$input: $!\n";
my $data = do { local $/; <$in> };
close $in;

sub fail { die "$input: $_[0]\n" }
sub word { my ($at) = @_; fail("truncated at $at") if $at < 0 || $at + 4 > length $data; unpack('l<', substr($data, $at, 4)) }
sub set_word { substr($data, $_[0], 4) = pack('l<', $_[1]) }

fail('not an MSFT type library') unless substr($data, 0, 4) eq 'MSFT' && word(4) == 0x00010002;
my $count = word(0x20);
fail("$count type infos, " . scalar(@order) . ' names given') unless $count == @order;
# The header, the help-string DLL offset when flag 0x100 is set, the record offsets, the segment directory.
my $offsets = 0x54 + ((word(0x14) & 0x100) ? 4 : 0);
my $directory = $offsets + 4 * $count;
my ($TYPEINFO, $REFERENCES, $GUID, $NAME, $TYPEDESC) = (0, 3, 5, 7, 9);
sub segment { my ($index) = @_; (word($directory + 16 * $index), word($directory + 16 * $index + 4)) }

my $record = 0x64;
my ($records) = segment($TYPEINFO);
fail('type-info segment of unexpected length') unless (segment($TYPEINFO))[1] == $count * $record;
for my $i (0 .. $count - 1) {
    fail("type info $i is not at offset " . $i * $record) unless word($offsets + 4 * $i) == $i * $record;
}

# A name entry: owner (a record offset or -1), hash chain, length byte, the name padded to 4 bytes.
my ($names, $names_length) = segment($NAME);
sub name_at { my ($at) = @_; substr($data, $names + $at + 12, unpack('C', substr($data, $names + $at + 8, 1))) }

# Old index -> new index.
my %old_index;
$old_index{name_at(word($records + $_ * $record + 0x34))} = $_ for 0 .. $count - 1;
my @new_index;
for my $position (0 .. $#order) {
    my $old = $old_index{$order[$position]};
    fail("no type info named $order[$position]") unless defined $old;
    fail("$order[$position] named twice") if defined $new_index[$old];
    $new_index[$old] = $position;
}

sub moved {   # a record offset -> the offset of the same record after the move
    my ($offset, $what) = @_;
    fail("$what refers to $offset, which is no type info") if $offset < 0 || $offset % $record || $offset / $record >= $count;
    $new_index[$offset / $record] * $record;
}

for my $i (0 .. $count - 1) {
    my $at = $records + $i * $record;
    my $kind = word($at) & 0xF;
    my ($guid) = segment($GUID);
    my $position = word($at + 0x2C);
    set_word($guid + $position + 16, moved(word($guid + $position + 16), 'a GUID entry')) if $position >= 0;
    my $datatype1 = word($at + 0x54);
    if ($kind == 5) {   # co-class: its chain of implemented-interface records
        my ($references) = segment($REFERENCES);
        for (my $ref = $datatype1; $ref >= 0; $ref = word($references + $ref + 12)) {
            my $type = word($references + $ref);
            set_word($references + $ref, moved($type, 'an implemented interface')) unless $type & 1;   # odd: imported
        }
    } elsif (($kind == 3 || $kind == 4) && $datatype1 >= 0 && !($datatype1 & 1)) {   # parent in this library
        set_word($at + 0x54, moved($datatype1, 'a parent interface'));
    }
    set_word($at, (word($at) & 0xFFFF) | ($new_index[$i] << 16));
}

for (my $at = 0; $at < $names_length; $at += 12 + ((unpack('C', substr($data, $names + $at + 8, 1)) + 3) & ~3)) {
    my $owner = word($names + $at);
    set_word($names + $at, moved($owner, 'the name ' . name_at($at))) if $owner != -1;
}

my ($descriptions, $descriptions_length) = segment($TYPEDESC);
for (my $at = $descriptions; $at < $descriptions + $descriptions_length; $at += 8) {
    next unless (word($at) & 0xFFFF) == 29;   # VT_USERDEFINED
    my $type = word($at + 4);
    set_word($at + 4, moved($type, 'a type description')) unless $type & 1;
}

my @old_records = map { substr($data, $records + $_ * $record, $record) } 0 .. $count - 1;
substr($data, $records + $new_index[$_] * $record, $record) = $old_records[$_] for 0 .. $count - 1;

open(my $out, '>:raw', $output) or die "$output: $!\n";
print $out $data or die "$output: $!\n";
close $out or die "$output: $!\n";
