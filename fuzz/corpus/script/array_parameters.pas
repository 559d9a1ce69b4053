type
  TVec = array[0..2] of Integer;
  TBag = record Count: Integer; Items: array[1..4] of string; Tags: array of Integer; end;
  TBags = array of TBag;
var v, w: TVec; bag, copy: TBag; bags: TBags; i: Integer;
procedure ByValue(a: TVec); begin a[0] := 99; WriteLn('inside ', a[0]) end;
procedure ByVar(var a: TVec); begin a[0] := 77 end;
function Total(const a: TVec): Integer; var k: Integer; begin Result := 0; for k := 0 to 2 do Result := Result + a[k] end;
function Scaled(const a: TVec; f: Integer): TVec; var k: Integer; begin for k := 0 to 2 do Result[k] := a[k] * f end;
procedure AddTag(var b: TBag; t: Integer);
begin SetLength(b.Tags, Length(b.Tags) + 1); b.Tags[High(b.Tags)] := t; Inc(b.Count) end;
function Joined(const parts: array of string): string; var k: Integer;
begin Result := ''; for k := 0 to High(parts) do Result := Result + parts[k] + '/' end;
function Counter(n: Integer): TBag; var k: Integer;
begin Result.Count := 0; SetLength(Result.Tags, 0); for k := 1 to n do AddTag(Result, k * 10) end;
begin
  v[0] := 1; v[1] := 2; v[2] := 3;
  ByValue(v); WriteLn(v[0]);
  ByVar(v); WriteLn(v[0], ' ', Total(v));
  w := Scaled(v, 2); w[1] := 0; WriteLn(w[0], ' ', w[1], ' ', w[2], ' ', v[1]);
  bag.Items[1] := 'x'; AddTag(bag, 5); AddTag(bag, 6);
  copy := bag; copy.Items[1] := 'y'; copy.Items[2] := 'z';
  WriteLn(bag.Count, ' ', Length(bag.Tags), ' ', bag.Tags[1], ' ', bag.Items[1], copy.Items[1], copy.Items[2]);
  WriteLn(Joined(bag.Items), ' ', Joined(['a', 'b']));
  SetLength(bags, 3);
  for i := 0 to High(bags) do bags[i] := Counter(i);
  WriteLn(bags[2].Count, ' ', bags[2].Tags[1], ' ', Length(bags[0].Tags), ' ', Counter(3).Tags[2]);
end.
