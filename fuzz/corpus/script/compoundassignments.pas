var i: Integer; s: string;
