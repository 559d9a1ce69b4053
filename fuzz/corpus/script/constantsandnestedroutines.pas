const N = 5; Greeting = 'hi';
function SumTo(n: Integer): Integer;
var total: Integer;
  procedure AddOne(k: Integer);
  begin total := total + k end;
var i: Integer;
begin
  total := 0;
  for i := 1 to n do AddOne(i);
  Result := total;
end;
